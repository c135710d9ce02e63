; site
