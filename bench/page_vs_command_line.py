"""The same questions on the web page (headless chromium, the time its worker
spends computing the answer) and on the command line (the wall time of the
program, the best of three runs), and their ratio.

Usage: python3 bench/page_vs_command_line.py PAGE_DIR QUORVAN
(build the page with scripts/build-web.sh and the program in build/release).
"""
import pathlib
import subprocess
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

PAGE_DIR = pathlib.Path(sys.argv[1]).resolve()
QUORVAN = str(pathlib.Path(sys.argv[2]).resolve())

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
    best = float("inf")
    for _ in range(3):
        start = time.perf_counter()
        subprocess.run([QUORVAN, *arguments.split()], check=True, capture_output=True)
        best = min(best, time.perf_counter() - start)
    return best


def page_seconds(browser, state):
    browser.get("about:blank")
    browser.get((PAGE_DIR / "index.html").as_uri() + "#" + state)
    end = time.time() + 300
    while time.time() < end:
        if browser.execute_script("return document.body.dataset.state") == "answered":
            return float(browser.execute_script("return document.body.dataset.computeMs")) / 1000
        time.sleep(0.05)
    raise RuntimeError("no answer for " + state)


def main():
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless=new", "--no-sandbox", "--disable-dev-shm-usage"]:
        options.add_argument(argument)
    browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        print(f"{'question':58} {'page s':>8} {'command s':>9} {'ratio':>6}")
        for state, arguments in QUESTIONS:
            page = page_seconds(browser, state)
            command = command_line_seconds(arguments)
            print(f"{arguments:58} {page:8.3f} {command:9.3f} {page / command:6.1f}")
    finally:
        browser.quit()


if __name__ == "__main__":
    main()
