#!/usr/bin/env python3
"""Writes the manual pages tessarine(1) and tessarine-cli(1) and the bash completion of
tessarine-cli from the help texts the built programs print, so that neither can drift from them.

    make_helppages.py BIN_DIR OUT_DIR

BIN_DIR holds the built tessarine and tessarine-cli. The programs are started by their bare names
(the folder is put first on PATH), so their help shows "tessarine-cli", not a build path.
"""

import gzip
import io
import os
import re
import subprocess
import sys

# The one-line descriptions of the NAME sections (what `whatis` and `apropos` show).
WHATIS = {
    "tessarine": "按网站规则逐章下载网络连载小说的窗口程序",
    "tessarine-cli": "不开窗口新建、下载和更新小说任务的命令行程序",
}


def run(bin_dir, program, *args):
    env = dict(os.environ)
    env["PATH"] = bin_dir + os.pathsep + env.get("PATH", "")
    env["QT_QPA_PLATFORM"] = "offscreen"
    env["LC_ALL"] = "C.UTF-8"
    # In a sanitizer build the programs' leaks are the tests' business, not the manual's.
    env["ASAN_OPTIONS"] = (env["ASAN_OPTIONS"] + ":" if env.get("ASAN_OPTIONS") else "") + "detect_leaks=0"
    # A home of its own, so that asking for help touches no user's folder.
    env["XDG_DATA_HOME"] = os.path.join(OUT_DIR, ".help-home")
    done = subprocess.run([program, *args], env=env, cwd=OUT_DIR, capture_output=True, timeout=60)
    if done.returncode != 0:
        sys.exit(f"{program} {' '.join(args)} ended with {done.returncode}: {done.stderr.decode(errors='replace')}")
    return done.stdout.decode("utf-8")


# ---- reading a help text

USAGE = re.compile(r"^\s*用法\s*[:：]\s*(.*)$")
HEADING = re.compile(r"^(\S[^:：]{0,20})[:：]\s*$")
# An item: indented term, two or more blanks, its description.
ITEM = re.compile(r"^(\s+)(\S(?:.*?\S)?)(\s{2,})(\S.*)$")
# A term alone on its line (a long option whose description follows on the next line).
TERM_ALONE = re.compile(r"^(\s+)(-\S.*)$")


def parse_help(text):
    """The usage lines and the blocks of a help text: ("para", lines), ("heading", text),
    ("item", term, lines of its description). The lines are those of the help text."""
    usage, blocks = [], []
    item_column = None
    for raw in text.splitlines():
        line = raw.rstrip()
        if not line.strip():
            item_column = None
            blocks.append(("gap",))
            continue
        m = USAGE.match(line)
        if m:
            usage.append(m.group(1).strip())
            continue
        indent = len(line) - len(line.lstrip())
        last = blocks[-1] if blocks else None
        # A line indented to the description column of the item above continues it.
        if last and last[0] == "item" and item_column is not None and indent >= item_column - 1:
            blocks[-1] = ("item", last[1], last[2] + [line.strip()])
            continue
        m = ITEM.match(line)
        if m and indent > 0:
            blocks.append(("item", m.group(2), [m.group(4).strip()]))
            item_column = len(m.group(1)) + len(m.group(2)) + len(m.group(3))
            continue
        m = TERM_ALONE.match(line)
        if m:
            blocks.append(("item", m.group(2).strip(), []))
            item_column = len(m.group(1)) + 1
            continue
        m = HEADING.match(line)
        if m and indent == 0:
            blocks.append(("heading", m.group(1)))
            item_column = None
            continue
        if last and last[0] == "para":
            blocks[-1] = ("para", last[1] + [line.strip()])
        else:
            blocks.append(("para", [line.strip()]))
        item_column = None
    return usage, [b for b in blocks if b[0] != "gap"]


# ---- writing roff

def esc(text, breakable=True):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    if breakable:
        # Chinese has no blanks to break a line at: a line may end between two Chinese
        # characters, though not before a closing mark nor after an opening one (nor inside a
        # name such as "download/书名/*.txt").
        paths = [m.span() for m in PATH.finditer(text)]
        text = "".join(c + "\\:" if breaks_after(text, i) and not any(a <= i < b for a, b in paths) else c
                       for i, c in enumerate(text))
    return text


CLOSING = set("，。；：、）」』！？…》”")
OPENING = set("（「『《“")
# A path or address, Chinese names in it included: it is never broken.
PATH = re.compile(r"[^\s，。；：、（）「」《》“”]*/[^\s，。；：、（）「」《》“”]*")


def breaks_after(text, i):
    following = text[i + 1:i + 2]
    return (ord(text[i]) >= 0x2e80 and text[i] not in OPENING and following != ""
            and ord(following) >= 0x2e80 and following not in CLOSING)


def width(text):
    return sum(2 if ord(c) >= 0x2e80 else 1 for c in text)


def paragraph(lines):
    """The lines of a paragraph of the help joined for filling. A line the help ends well short of
    its width ends there on purpose and keeps its break, as does the line before an example
    ("例：")."""
    out = []
    for i, line in enumerate(lines):
        if i and (width(lines[i - 1]) < 60 or re.match(r"例\s*[:：]", line)):
            out.append(".br")
        elif i and (ord(lines[i - 1][-1]) >= 0x2e80 or ord(line[0]) >= 0x2e80):
            out[-1] += "\\c"  # joined without the blank that filling puts between lines
        out.append(line_start(esc(line)))
    return out


def line_start(text):
    # A line of text that begins with a dot or an apostrophe would be read as a request.
    return "\\&" + text if text[:1] in (".", "'") else text


def roff_blocks(blocks, heading_request):
    out = []
    for b in blocks:
        if b[0] == "heading":
            out += [f'.SS "{esc(b[1])}"'] if heading_request == ".SS" else [".PP", f'.B "{esc(b[1])}"']
        elif b[0] == "item":
            out += [".TP", f'.B "{esc(b[1])}"' if b[1].startswith("-") else line_start(esc(b[1]))]
            out += paragraph(b[2])
        else:
            out += [".PP"] + paragraph(b[1])
    return out


def page_head(name, version):
    return [
        '.\\" -*- coding: UTF-8 -*-',
        f'.\\" Made by tools/helppages/make_helppages.py from "{name} --help"; do not edit.',
        f'.TH "{esc(name.upper())}" 1 "" "Tessarine {esc(version)}" "Tessarine"',
        # Left-aligned and without hyphens: justified lines of long addresses and Chinese text
        # look torn, and a path broken by a hyphen reads wrong.
        ".ad l",
        ".nh",
        ".SH NAME",
        f"{esc(name)} \\- {esc(WHATIS[name], breakable=False)}",
    ]


def synopsis(usage):
    out = [".SH SYNOPSIS"]
    for i, u in enumerate(usage):
        if i:
            out.append(".br")
        out.append(line_start(esc(u)))
    return out


def gui_page(bin_dir, version):
    usage, blocks = parse_help(run(bin_dir, "tessarine", "--help"))
    paras = [b for b in blocks if b[0] == "para"]
    items = [b for b in blocks if b[0] != "para"]
    lines = page_head("tessarine", version) + synopsis(usage)
    lines += [".SH DESCRIPTION"] + roff_blocks(paras[:1], ".PP")
    lines += [".SH OPTIONS"] + roff_blocks(items, ".PP")
    if paras[1:]:
        lines += [".SH FILES"] + roff_blocks(paras[1:], ".PP")
    lines += [".SH SEE ALSO", "\\fBtessarine\\-cli\\fR(1)"]
    return "\n".join(lines) + "\n"


def cli_page(bin_dir, version, commands, helps):
    usage, blocks = parse_help(run(bin_dir, "tessarine-cli", "--help"))
    lines = page_head("tessarine-cli", version) + synopsis(usage)
    lines += [".SH DESCRIPTION"]
    lines += roff_blocks(blocks, ".SS")
    lines += [".SH COMMANDS"]
    for name in commands:
        cmd_usage, cmd_blocks = parse_help(helps[name])
        lines.append(f".SS {esc(name)}")
        for u in cmd_usage:
            # The usage line names the command after the program.
            if u.startswith("tessarine-cli ") and u.split()[1] != name:
                u = u.replace("tessarine-cli ", f"tessarine-cli {name} ", 1)
            lines += [".PP", f"\\fB{esc(u)}\\fR"]
        lines += roff_blocks(cmd_blocks, ".PP")
    lines += [".SH SEE ALSO", "\\fBtessarine\\fR(1)"]
    return "\n".join(lines) + "\n"


# ---- the bash completion

OPTION = re.compile(r"^(?:-\w,\s*)?(--[a-z][a-z0-9-]*)(?:[ =]<?([A-Za-z0-9]+(?:\|[A-Za-z0-9]+)+|[A-Za-z_][A-Za-z_0-9.]*)>?)?")


def options_of(text):
    """Each option a help text names, with its value: None (no value), "dir", "file", a list of
    words, or "" (a value of another kind)."""
    found = {}
    for b in parse_help(text)[1]:
        if b[0] != "item":
            continue
        m = OPTION.match(b[1])
        if not m:
            continue
        option, value = m.group(1), m.group(2)
        if option in ("--help-all",):
            continue
        if value is None:
            found[option] = None
        elif "|" in value:
            found[option] = value.split("|")
        elif "DIR" in value:
            found[option] = "dir"
        elif "FILE" in value:
            found[option] = "file"
        else:
            found[option] = ""
    return found


def subwords_of(text):
    """The words a command takes first ("sites list"): the items of its help that begin with a
    lower-case word (options begin with "-", arguments are upper case)."""
    words = []
    for b in parse_help(text)[1]:
        if b[0] == "item" and re.match(r"[a-z]+(\s|$)", b[1]):
            words.append(b[1].split()[0])
    return words


def bash_word_list(words):
    return " ".join(words)


def completion(bin_dir, commands, helps):
    general = options_of(run(bin_dir, "tessarine-cli", "--help"))
    cases_options, cases_values, cases_sub = [], [], []
    for name in commands:
        opts = options_of(helps[name])
        cases_options.append(f"        {name}) opts=\"{bash_word_list(sorted(opts))}\" ;;")
        for option, value in sorted(opts.items()):
            if value is None or value == "":
                continue
            if value == "dir":
                action = "_tessarine_cli_dirs"
            elif value == "file":
                action = "_tessarine_cli_files"
            else:
                action = f'COMPREPLY=($(compgen -W "{bash_word_list(value)}" -- "$cur"))'
            cases_values.append(f"        {name}:{option}) {action}; return ;;")
        sub = subwords_of(helps[name])
        if sub:
            cases_sub.append(f"        {name}) subs=\"{bash_word_list(sub)}\" ;;")
    takes_value = [o for o, v in general.items() if v is not None]
    value_options = set(takes_value)
    for name in commands:
        value_options |= {o for o, v in options_of(helps[name]).items() if v is not None}
    return TEMPLATE.format(
        commands=bash_word_list(commands),
        general=bash_word_list(sorted(general)),
        value_options="|".join(sorted(value_options)) or "--home",
        options="\n".join(cases_options),
        values="\n".join(cases_values),
        subs="\n".join(cases_sub) or "        *) ;;",
    )


TEMPLATE = r"""# bash completion of tessarine-cli: commands, options, and task ids from `tessarine-cli tasks`.
# Made by tools/helppages/make_helppages.py from the program's help; do not edit.

_tessarine_cli_dirs() {{ COMPREPLY=($(compgen -d -- "$cur")); compopt -o filenames 2>/dev/null; }}
_tessarine_cli_files() {{ COMPREPLY=($(compgen -f -- "$cur")); compopt -o filenames 2>/dev/null; }}

_tessarine_cli() {{
    local cur=${{COMP_WORDS[COMP_CWORD]}} prev=${{COMP_WORDS[COMP_CWORD-1]}}
    local command="" home=() i word args=0
    # The command is the first word that is neither an option nor the value of one.
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${{COMP_WORDS[i]}}
        case "$word" in
            --home) home=(--home "${{COMP_WORDS[i+1]}}"); ((i++)); continue ;;
            --home=*) home=("$word"); continue ;;
            {value_options}) ((i++)); continue ;;
            -*) continue ;;
        esac
        if [[ -z $command ]]; then command=$word; else ((args++)); fi
    done

    if [[ $prev == --home ]]; then _tessarine_cli_dirs; return; fi
    case "$command:$prev" in
{values}
    esac

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "{general}" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "{commands} help" -- "$cur"))
        fi
        return
    fi

    local opts="" subs=""
    case "$command" in
{options}
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$opts --home --help" -- "$cur"))
        return
    fi
    case "$command" in
{subs}
    esac
    if [[ -n $subs && $args -eq 0 ]]; then
        COMPREPLY=($(compgen -W "$subs" -- "$cur"))
        return
    fi
    case "$command" in
        help) COMPREPLY=($(compgen -W "{commands}" -- "$cur")) ;;
        run|update)
            local ids
            ids=$(tessarine-cli "${{home[@]}}" tasks 2>/dev/null | cut -f1)
            COMPREPLY=($(compgen -W "$ids" -- "$cur")) ;;
        *) _tessarine_cli_files ;;
    esac
}}
complete -F _tessarine_cli tessarine-cli
"""


def main():
    global OUT_DIR
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    bin_dir, OUT_DIR = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(OUT_DIR, exist_ok=True)
    version = run(bin_dir, "tessarine-cli", "--version").splitlines()[0].split()[-1]
    commands = [c for c in run(bin_dir, "tessarine-cli", "--list-commands").split() if c]
    helps = {c: run(bin_dir, "tessarine-cli", "help", c) for c in commands}
    outputs = {
        "tessarine.1": gui_page(bin_dir, version),
        "tessarine-cli.1": cli_page(bin_dir, version, commands, helps),
        "tessarine-cli.bash": completion(bin_dir, commands, helps),
    }
    for name, text in outputs.items():
        write(os.path.join(OUT_DIR, name), text.encode("utf-8"))
        if name.endswith(".1"):
            # As Debian keeps manual pages: gzip at its best, without a name or a time inside.
            packed = io.BytesIO()
            with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=packed, mtime=0) as z:
                z.write(text.encode("utf-8"))
            write(os.path.join(OUT_DIR, name + ".gz"), packed.getvalue())


def write(path, data):
    partial = path + ".part"
    with open(partial, "wb") as f:
        f.write(data)
    os.replace(partial, path)


OUT_DIR = "."
if __name__ == "__main__":
    main()
