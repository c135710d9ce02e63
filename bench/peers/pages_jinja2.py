#!/usr/bin/env python3
"""Peer for many pages: renders page.j2 once per line of pages.lst with the
site values of site.json, into out/NAME.html. Run in the workload's folder."""
import json

import jinja2

env = jinja2.Environment(loader=jinja2.FileSystemLoader("."), keep_trailing_newline=True,
                         autoescape=False)
with open("site.json") as f:
    site = json.load(f)
template = env.get_template("page.j2")
with open("pages.lst") as f:
    names = f.read().splitlines()
for name in names:
    with open("out/%s.html" % name, "w", newline="") as page:
        page.write(template.render(site, page=name))
