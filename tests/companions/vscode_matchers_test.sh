#!/usr/bin/env bash
# vscode_matchers_test.sh MATCHERS LOG EXPECTED: applies the VS Code problem
# matchers of the task file MATCHERS to every line of LOG with JavaScript's
# regular expressions, as VS Code does, and compares the problems, as
# "file|line|message" (line 0 for a whole file), with EXPECTED. A matcher's
# pattern also has to match no line that EXPECTED leaves out.
# Exit 77 (skipped) without node, except in CI (CI=true), where it fails.
set -eu
source "$(dirname "$0")/needs_tool.sh"
needs_tool node command -v node
node - "$@" <<'JS'
const fs = require('fs');
const [matchersFile, logFile, expectedFile] = process.argv.slice(2);
const task = JSON.parse(fs.readFileSync(matchersFile, 'utf8')).tasks[0];
const matchers = task.problemMatcher;
// Lines as VS Code sees them: split at LF, a CR kept at the end.
const lines = fs.readFileSync(logFile, 'latin1').split('\n').filter((l) => l !== '');
const got = [];
for (const line of lines) {
  const found = [];
  for (const m of matchers) {
    const p = m.pattern;
    const match = new RegExp(p.regexp).exec(line);
    if (!match) continue;
    const lineNumber = p.line ? match[p.line] : '0';
    if ((p.line === undefined) !== (p.kind === 'file')) throw new Error('kind and line disagree: ' + p.regexp);
    found.push(`${match[p.file]}|${lineNumber}|${match[p.message]}`);
  }
  if (found.length > 1) throw new Error('two matchers take one line: ' + JSON.stringify(line));
  got.push(...found);
}
const want = fs.readFileSync(expectedFile, 'latin1').split('\n').filter((l) => l !== '');
if (JSON.stringify(got) !== JSON.stringify(want)) {
  console.error('want:\n' + want.join('\n') + '\ngot:\n' + got.join('\n'));
  process.exit(1);
}
JS
