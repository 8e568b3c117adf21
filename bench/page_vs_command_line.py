"""The same questions on the web page (headless chromium, the time its worker
spends computing the answer, its tables: the first time, with the module
freshly loaded, and again) and on the command line (the processor time of
the program and its wall time; the best of five runs each), and the ratio of
the page's best time again to the program's best processor time.

Usage: python3 bench/page_vs_command_line.py PAGE_DIR QUORVAN
(build the page with scripts/build-web.sh and the program in build/release).
"""
import pathlib
import resource
import subprocess
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

PAGE_DIR = pathlib.Path(sys.argv[1]).resolve()
QUORVAN = str(pathlib.Path(sys.argv[2]).resolve())

# Runs of each timing (the best is kept): small questions take a millisecond
# or two, where a machine shared with other work adds as much again.
REPEATS = 5

# The page's address and the same question on the command line.
QUESTIONS = [
    ("test=correlation&way=rho&rho=0.005&question=power&power=0.9",
     "--test correlation --rho 0.005 --power 0.9"),
    ("test=correlation&way=rho&rho=0.3&question=power&power=0.8",
     "--test correlation --rho 0.3 --power 0.8"),
    ("test=anova&groups=3&way=delta&delta=0.1&question=power&power=0.8",
     "--test anova --groups 3 --delta 0.1 --power 0.8"),
    ("test=ttest&way=d&d=0.05&question=power&power=0.9",
     "--test ttest --d 0.05 --power 0.9"),
    ("test=regression&predictors=5&way=f2&f2=0.01&question=power&power=0.95",
     "--test regression --predictors 5 --f2 0.01 --power 0.95"),
]


def command_line_seconds(arguments):
    """The best processor time (user and system) and wall time of REPEATS runs."""
    best_cpu = best_wall = float("inf")
    for _ in range(REPEATS):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        subprocess.run([QUORVAN, *arguments.split()], check=True, capture_output=True)
        best_wall = min(best_wall, time.perf_counter() - start)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        best_cpu = min(best_cpu, after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
    return best_cpu, best_wall


def answer_seconds(browser, state):
    end = time.time() + 300
    while time.time() < end:
        if browser.execute_script("return document.body.dataset.state") == "answered":
            return float(browser.execute_script("return document.body.dataset.computeMs")) / 1000
        time.sleep(0.02)
    raise RuntimeError("no answer for " + state)


def page_seconds(browser, state):
    """The worker's time for the tables on a fresh page, then the best of REPEATS
    times for the same question again."""
    browser.get("about:blank")
    browser.get((PAGE_DIR / "index.html").as_uri() + "#" + state)
    first = answer_seconds(browser, state)
    again = float("inf")
    for _ in range(REPEATS):
        browser.execute_script("document.body.dataset.state = ''; changed();")
        again = min(again, answer_seconds(browser, state))
    return first, again


def main():
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless=new", "--no-sandbox", "--disable-dev-shm-usage"]:
        options.add_argument(argument)
    browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        print("times in milliseconds")
        print(f"{'question':56} {'page first':>10} {'again':>7} {'cli cpu':>7} {'cli wall':>8} {'ratio':>6}")
        for state, arguments in QUESTIONS:
            first, again = page_seconds(browser, state)
            cpu, wall = command_line_seconds(arguments)
            print(f"{arguments:56} {first * 1e3:10.1f} {again * 1e3:7.1f} {cpu * 1e3:7.1f} {wall * 1e3:8.1f} "
                  f"{again / cpu:6.1f}")
    finally:
        browser.quit()


if __name__ == "__main__":
    main()
