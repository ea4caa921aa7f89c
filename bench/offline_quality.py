#!/usr/bin/env python3
"""Scores the offline translation answers against a reader's list of everyday equivalents.

Usage: offline_quality.py BASE_URL [CASES_TSV] [--table]
BASE_URL is a running local service (mirulex-local-service --port N). An answer counts when
its first equivalent is one the reader accepted; a word-by-word gloss never counts.
Prints the score per pair and kind, and with --table every case.
"""
import html
import re
import sys
import urllib.parse
import urllib.request
from collections import defaultdict

PAGES = {"EN": "english", "FR": "french"}
LABEL = "【逐語訳】"


def answer(base, pair, text):
    page = PAGES.get(pair[:2], PAGES.get(pair[2:]))
    query = urllib.parse.urlencode({"wb_lp": pair, "before": text})
    with urllib.request.urlopen(f"{base}/world/{page}/?{query}", timeout=30) as reply:
        body = reply.read().decode("utf-8")
    found = re.search(r'readonly>(.*?)</textarea>', body, re.S)
    result = html.unescape(found.group(1)) if found else ""
    return html.unescape(result.replace("&lt;br&gt;", "\n").replace("<br>", "\n"))


def first_equivalent(result):
    if result.startswith(LABEL):
        return None
    first = result.split("\n")[0]
    first = re.sub(r"（[^）]*）$", "", first)  # the label of a reverse lookup
    while re.search(r"\([^()]*\)", first):
        first = re.sub(r"\s*\([^()]*\)", "", first)
    first = re.sub(r"^\s*\d+\.\s*", "", first)
    first = re.split(r"[、;,]", first)[0]
    first = re.sub(r"^to ", "", first.strip().lower())
    return first.strip()


def main():
    arguments = [a for a in sys.argv[1:] if not a.startswith("--")]
    base = arguments[0].rstrip("/")
    cases = arguments[1] if len(arguments) > 1 else __file__.replace(
        "offline_quality.py", "offline_quality_cases.tsv")
    scores = defaultdict(lambda: [0, 0])
    rows = []
    with open(cases, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            pair, kind, text, accepted = line.rstrip("\n").split("\t")
            result = answer(base, pair, text)
            first = first_equivalent(result)
            good = first is not None and first in [a.strip().lower() for a in accepted.split(",")]
            scores[(pair, kind)][0] += good
            scores[(pair, kind)][1] += 1
            shown = result.split("\n")[0] if first is not None else "(gloss) " + result.split("\n")[-1]
            rows.append(f"| {pair} | {text} | {shown[:70]} | {'yes' if good else 'no'} |")
    if "--table" in sys.argv:
        print("| pair | input | answer (first line) | everyday first |")
        print("|---|---|---|---|")
        print("\n".join(rows))
    total = [0, 0]
    for (pair, kind), (good, count) in sorted(scores.items()):
        print(f"{pair} {kind:6} {good:3}/{count}")
        total[0] += good
        total[1] += count
    print(f"all         {total[0]:3}/{total[1]}")


if __name__ == "__main__":
    main()
