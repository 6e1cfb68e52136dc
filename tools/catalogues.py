#!/usr/bin/env python3
"""The catalogues of the game's two kinds of text, against the sources that mark them.

  catalogues.py update   extracts the marked texts and merges them into po/*/*.po; a new text
                         comes in untranslated, a changed one fuzzy, for a translator to finish
  catalogues.py check    changes nothing; fails, saying why, unless each catalogue holds exactly
                         the marked texts, each translated (none untranslated, none fuzzy, none
                         left over), as msgfmt --statistics reports them

The game's own texts are marked with GameText and GameMark and written in Finnish; the command
line's with CommandText and CommandMark, in English (language/language.h)."""

import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

# domain: (translation, the marks, the source's language)
DOMAINS = {
    "kiuvola2004-game": ("po/game/en.po", ("GameText", "GameMark"), "fi"),
    "kiuvola2004": ("po/command/fi.po", ("CommandText", "CommandMark"), "en"),
}
# Where the program's own sources are: everything but the tests, the benchmarks and builds.
SKIP = {"tests", "benchmarks", "po", "tools", "docs", "assets", "packaging", "cmake"}


def sources():
    found = []
    for folder, subfolders, files in os.walk(ROOT):
        relative = os.path.relpath(folder, ROOT)
        subfolders[:] = sorted(d for d in subfolders if not d.startswith((".", "build"))
                               and not (relative == "." and d in SKIP))
        found += sorted(os.path.relpath(os.path.join(folder, f), ROOT) for f in files
                        if f.endswith((".cpp", ".h")))
    return found


def run(*args):
    result = subprocess.run(list(args), cwd=ROOT, capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        sys.exit("%s failed (%d): %s%s" % (args[0], result.returncode, result.stdout, result.stderr))
    return result


def template(domain, marks, out):
    keywords = ["--keyword="] + ["--keyword=%s:1" % m for m in marks]
    flags = ["--flag=%s:1:pass-c-format" % marks[0], "--flag=Format:1:c-format"]
    run("xgettext", "--language=C++", "--from-code=UTF-8", "--add-comments=TRANSLATORS:",
        "--package-name=kiuvola2004",
        "--msgid-bugs-address=maintainers@kiuvola.invalid", "--no-wrap", "--sort-by-file", *keywords, *flags,
        "--default-domain=" + domain, "-o", out, *sources())


def update():
    for domain, (po, marks, _) in DOMAINS.items():
        with tempfile.TemporaryDirectory() as scratch:
            pot = os.path.join(scratch, domain + ".pot")
            template(domain, marks, pot)
            run("msgmerge", "--quiet", "--update", "--backup=off", "--no-wrap", po, pot)
        print("%s: %s" % (po, statistics(po)))


def statistics(po):
    return run("msgfmt", "--check", "--statistics", "-o", os.devnull, po).stderr.strip()


def msgids(text, prefix=""):
    """The first line of each message's msgid in a catalogue's text, the header's left out."""
    lines = text.splitlines()
    return [line for i, line in enumerate(lines) if line.startswith(prefix + 'msgid "') and not
            (line == prefix + 'msgid ""' and i + 1 < len(lines) and lines[i + 1].startswith(prefix + "msgstr"))]


def check():
    failed = []
    for domain, (po, marks, _) in DOMAINS.items():
        if not os.path.isfile(os.path.join(ROOT, po)):
            failed.append("%s is missing" % po)
            continue
        # The catalogue as it stands.
        said = statistics(po)
        if not re.fullmatch(r"\d+ translated messages?\.", said):
            failed.append("%s: %s" % (po, said))
        with tempfile.TemporaryDirectory() as scratch:
            pot = os.path.join(scratch, domain + ".pot")
            template(domain, marks, pot)
            # Merged with the texts the sources mark, without guessing at near matches: a text
            # that the catalogue lacks comes in untranslated, and one it has for no text is left
            # over (obsolete).
            merged = os.path.join(scratch, "merged.po")
            run("msgmerge", "--quiet", "--no-fuzzy-matching", "-o", merged, po, pot)
            said = statistics(merged)
            if not re.fullmatch(r"\d+ translated messages?\.", said):
                missing = run("msgattrib", "--untranslated", "--no-obsolete", merged).stdout
                failed.append("%s lacks texts that the sources mark (%s):\n%s"
                              % (po, said, "\n".join(msgids(missing))))
            left = run("msgattrib", "--only-obsolete", merged).stdout
            if msgids(left, "#~ "):
                failed.append("%s has texts that no source marks:\n%s" % (po, "\n".join(msgids(left, "#~ "))))
        print("%s: %s" % (po, statistics(po)))
    if failed:
        print("\n".join("FAIL: " + f for f in failed))
        print("(tools/catalogues.py update merges the sources' texts in)")
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in ("update", "check"):
        sys.exit("usage: catalogues.py update|check")
    update() if sys.argv[1] == "update" else check()
