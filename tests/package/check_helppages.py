#!/usr/bin/env python3
"""The manual pages and the bash completion made at build time against the help the built
programs print: every command and option of the help is in them, and the completion completes.

    check_helppages.py BIN_DIR HELPPAGES_DIR
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

BIN_DIR = HELP_DIR = ""


def help_of(program, *args):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    return subprocess.run([os.path.join(BIN_DIR, program), *args], env=env, capture_output=True, check=True,
                          timeout=60).stdout.decode("utf-8")


def page_text(name):
    """The words of a manual page with the roff escapes taken out."""
    with open(os.path.join(HELP_DIR, name), encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"\\f[BRIP]", "", text)
    return text.replace("\\:", "").replace("\\-", "-").replace("\\&", "").replace("\\c\n", "").replace("\\e", "\\")


def options_in(text):
    return set(re.findall(r"(?<![\w-])--[a-z][a-z0-9-]*", text))


class ManualPages(unittest.TestCase):
    def test_every_command_and_option_of_the_command_line(self):
        page = page_text("tessarine-cli.1")
        self.assertIn(".SH NAME\ntessarine-cli - ", page)
        commands = help_of("tessarine-cli", "--list-commands").split()
        self.assertIn("add", commands)
        missing = options_in(help_of("tessarine-cli", "--help")) - options_in(page)
        self.assertEqual(missing, set(), "options of the general help")
        for command in commands:
            with self.subTest(command=command):
                self.assertRegex(page, rf"\n\.SS {re.escape(command)}\n")
                # The options are told in the command's own section.
                section = page.split(f"\n.SS {command}\n", 1)[1].split("\n.SS ", 1)[0]
                self.assertEqual(options_in(help_of("tessarine-cli", "help", command)) - options_in(section), set())

    def test_every_option_of_the_windowed_program(self):
        page = page_text("tessarine.1")
        self.assertIn(".SH NAME\ntessarine - ", page)
        self.assertEqual(options_in(help_of("tessarine", "--help")) - options_in(page), set())


class Completion(unittest.TestCase):
    def complete(self, line, cwd=None):
        """What the completion offers for `line` (the word under the cursor is its last word)."""
        words = line.split(" ")
        script = f"""
source {HELP_DIR}/tessarine-cli.bash || exit 1
# The stored tasks, as `tessarine-cli tasks` lists them; the arguments it was given are kept.
tessarine-cli() {{ echo "$*" > "$CALLS"; printf '3\\tA\\t10\\t0\\n7\\tB\\t20\\t20\\n'; }}
COMP_WORDS=({" ".join("'" + w + "'" for w in words)})
COMP_CWORD={len(words) - 1}
_tessarine_cli
printf '%s\\n' "${{COMPREPLY[@]}}"
"""
        with tempfile.NamedTemporaryFile() as calls:
            env = dict(os.environ, CALLS=calls.name)
            done = subprocess.run(["bash", "-c", script], cwd=cwd, env=env, capture_output=True, timeout=30)
            self.assertEqual(done.returncode, 0, done.stderr.decode())
            with open(calls.name, encoding="utf-8") as f:
                self.calls = f.read().strip()
        return set(filter(None, done.stdout.decode("utf-8").split("\n")))

    def test_table(self):
        commands = set(help_of("tessarine-cli", "--list-commands").split())
        cases = [
            ("tessarine-cli ", commands | {"help"}),
            ("tessarine-cli ru", {"run"}),
            ("tessarine-cli --h", {"--help", "--home"}),
            ("tessarine-cli help ", commands),
            ("tessarine-cli add --dedupe ", {"first", "last"}),
            ("tessarine-cli add --save-m", {"--save-model"}),
            ("tessarine-cli chapter --page-model ", {"0", "1", "2"}),
            ("tessarine-cli run ", {"3", "7"}),
            ("tessarine-cli run --mode multi 7", {"7"}),
            ("tessarine-cli sites ", {"list", "export", "import"}),
            ("tessarine-cli --home /tmp sites l", {"list"}),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(self.complete(line), expected)

    def test_task_ids_come_from_the_folder_on_the_line(self):
        self.assertEqual(self.complete("tessarine-cli --home /data/books update "), {"3", "7"})
        self.assertEqual(self.calls, "--home /data/books tasks")
        self.assertEqual(self.complete("tessarine-cli update --home=/data/b --all "), {"3", "7"})
        self.assertEqual(self.calls, "--home=/data/b tasks")

    def test_folders_and_files(self):
        with tempfile.TemporaryDirectory() as folder:
            os.mkdir(os.path.join(folder, "books"))
            open(os.path.join(folder, "book.txt"), "w").close()
            self.assertEqual(self.complete("tessarine-cli --home b", cwd=folder), {"books"})
            self.assertEqual(self.complete("tessarine-cli add --save b", cwd=folder), {"books"})
            self.assertEqual(self.complete("tessarine-cli sites import b", cwd=folder), {"books", "book.txt"})

    def test_every_option_of_every_command(self):
        for command in help_of("tessarine-cli", "--list-commands").split():
            with self.subTest(command=command):
                offered = self.complete(f"tessarine-cli {command} --")
                self.assertEqual(options_in(help_of("tessarine-cli", "help", command)) - offered - {"--help-all"}, set())


if __name__ == "__main__":
    BIN_DIR, HELP_DIR = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
