"""The web page in a real headless browser (Debian's chromium and chromedriver),
opened from the disk with the network shut off, checked against the command
line: the printed digits equal its text output, the full-precision values its
csv within 1e-14, the downloads its csv (numbers within 1e-14); messages beside bad values, the
address round trip, cancelling long work, and no request leaving the machine.

Run by scripts/test-web.sh: python3 test_page.py PAGE_DIR QUORVAN [SCREENSHOT].
"""
import csv
import io
import json
import re
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import xml.dom.minidom

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import Select

PAGE_DIR = pathlib.Path(sys.argv[1]).resolve()
QUORVAN = str(pathlib.Path(sys.argv[2]).resolve())
SCREENSHOT = sys.argv[3] if len(sys.argv) > 3 else None
DOWNLOADS = tempfile.mkdtemp(prefix="quorvan-web-")

# A mixed design's fields: lists and a matrix, an effect named by its factors.
MIXED = "test=mixed&between=2&within=3&cell_means=0,0.3,0.6,0,0,0&sd=1&rho=0.5&correlation=&effect=B1:W1"

# A cluster trial whose cluster size is searched for.
CLUSTER = "test=cluster&icc=0.05&way=d&d=0.4&question=parameter&power=0.8"

# The cases: the page's address (its form's state) and the same plan on the command line.
CASES = [
    ("test=anova&groups=3&way=delta&delta=0.1&question=power&power=0.8",
     "--test anova --groups 3 --delta 0.1 --power 0.8"),
    ("test=anova&groups=4&way=effects&effects=1,-1,0.5,0&sd=2&question=sizes&sizes=5:30:5",
     "--test anova --groups 4 --effects 1,-1,0.5,0 --sd 2 --sizes 5:30:5"),
    ("test=twoway&levels_a=3&levels_b=2&interactions=yes&way=range&range=1&sd=2&question=sizes&sizes=10:40:10",
     "--test twoway --levels-a 3 --levels-b 2 --interactions --range 1 --sd 2 --sizes 10:40:10"),
    ("test=blocks&treatments=4&way=f&f=0.25,0.4&question=power&power=0.9",
     "--test blocks --treatments 4 --f 0.25,0.4 --power 0.9"),
    ("test=paired&way=difference&difference=1&sd=2&question=power&power=0.8",
     "--test paired --difference 1 --sd 2 --power 0.8"),
    ("test=ftest&df1=2&c1=3&c0=-2&way=c&c=0.37&question=sizes&sizes=1:20:3",
     "--test ftest --df1 2 --c1 3 --c0 -2 --c 0.37 --sizes 1:20:3"),
    ("test=correlation&level=0.01&way=rho&rho=0.3&question=power&power=0.8",
     "--test correlation --level 0.01 --rho 0.3 --power 0.8"),
    ("test=proportions&p1=0.5&ratio=2&way=p2&p2=0.6,0.7&question=sizes&sizes=20:100:20",
     "--test proportions --p1 0.5 --ratio 2 --p2 0.6,0.7 --sizes 20:100:20"),
    ("test=anova&groups=3&question=effect&size=20&power=0.8",
     "--test anova --groups 3 --solve effect --size 20 --power 0.8"),
    ("test=proportions&p1=0.3&question=effect&size=50&power=0.9",
     "--test proportions --p1 0.3 --solve effect --size 50 --power 0.9"),
    ("test=ttest&ratio=2&alternative=greater&way=d&d=0.4&question=power&power=0.9",
     "--test ttest --ratio 2 --alternative greater --d 0.4 --power 0.9"),
    ("test=regression&predictors=6&tested=2&way=r2_full&r2_full=0.3&r2_reduced=0.2&question=power&power=0.8",
     "--test regression --predictors 6 --tested 2 --r2-full 0.3 --r2-reduced 0.2 --power 0.8"),
    ("test=chisq&df=5&way=w&w=0.3,0.2&question=sizes&sizes=100:200:50",
     "--test chisq --df 5 --w 0.3,0.2 --sizes 100:200:50"),
    ("test=twoway&levels_a=2&levels_b=3&interactions=yes&effect=interaction&way=cell_means&cell_means=1,2,3,2,2,2"
     "&sd=2&question=power&power=0.8",
     "--test twoway --levels-a 2 --levels-b 3 --interactions --effect interaction --cell-means 1,2,3,2,2,2 --sd 2 "
     "--power 0.8"),
    ("test=onesample&alternative=less&question=effect&size=30&power=0.8",
     "--test onesample --alternative less --solve effect --size 30 --power 0.8"),
    (MIXED + "&way=scale&scale=1,1.5&question=sizes&sizes=20:60:20",
     "--test mixed --between 2 --within 3 --cell-means 0,0.3,0.6,0,0,0 --sd 1 --rho 0.5 --effect B1:W1 "
     "--scale 1,1.5 --sizes 20:60:20"),
    ("test=mixed&between=&within=3&cell_means=0,0.3,0.6&sd=1,2,1.5&rho=&correlation=1,0.5,0.2,0.5,1,0.4,0.2,0.4,1"
     "&effect=&correction=hf&way=scale&scale=1&question=sizes&sizes=5:25:5",
     "--test mixed --within 3 --cell-means 0,0.3,0.6 --sd 1,2,1.5 --correlation 1,0.5,0.2,0.5,1,0.4,0.2,0.4,1 "
     "--correction hf --scale 1 --sizes 5:25:5"),
    (MIXED + "&question=effect&size=40&power=0.8",
     "--test mixed --between 2 --within 3 --cell-means 0,0.3,0.6,0,0,0 --sd 1 --rho 0.5 --effect B1:W1 "
     "--solve effect --size 40 --power 0.8"),
    # The design's power left empty follows the power target, as --design-power left out.
    ("test=sequential&looks=3&design_power=&way=d&d=0.3&question=power&power=0.9",
     "--test sequential --looks 3 --d 0.3 --power 0.9"),
    ("test=sequential&endpoint=proportions&p1=0.1&looks=4&spending=ld-obf&futility=ld-obf&design_power="
     "&question=effect&size=900&power=0.85",
     "--test sequential --endpoint proportions --p1 0.1 --looks 4 --spending ld-obf --futility ld-obf "
     "--solve effect --size 900 --power 0.85"),
    ("test=dependent-correlations&upper_triangle=0.5,0.2,0.2,0.2,0.2,0.3&way=rho2&rho2=0.3,0.25&question=sizes"
     "&sizes=100:400:100",
     "--test dependent-correlations --upper-triangle 0.5,0.2,0.2,0.2,0.2,0.3 --rho2 0.3,0.25 --sizes 100:400:100"),
    # The design parameter a test's search finds: a cluster size found, and
    # none, the ICC's limit on the power said instead.
    (CLUSTER + "&size=30", "--test cluster --icc 0.05 --d 0.4 --solve cluster-size --size 30 --power 0.8"),
    (CLUSTER + "&size=10", "--test cluster --icc 0.05 --d 0.4 --solve cluster-size --size 10 --power 0.8"),
]


def command_line(arguments, *extra):
    return subprocess.run([QUORVAN, *arguments.split(), *extra], check=True, capture_output=True,
                          text=True).stdout


def make_browser():
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--window-size=1400,1250",
                     "--force-device-scale-factor=1"]:
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    # No network at all: a request that tried to leave would fail, and the log below would show it.
    browser.execute_cdp_cmd("Network.enable", {})
    browser.execute_cdp_cmd("Network.emulateNetworkConditions",
                            {"offline": True, "latency": 0, "downloadThroughput": 0, "uploadThroughput": 0})
    browser.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": DOWNLOADS})
    return browser


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser = make_browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()

    def open(self, state, until=("answered", "refused", "failed")):
        # A fresh load each time: going to another address of the same page
        # changes only its hash, and the state seen before the page reads it
        # would be the last one's.
        self.browser.get("about:blank")
        self.browser.get((PAGE_DIR / "index.html").as_uri() + "#" + state)
        return self.wait_for_state(set(until))

    def wait_for_curves(self, timeout=60):
        end = time.time() + timeout
        while time.time() < end and self.js("return document.body.dataset.curves") != "drawn":
            time.sleep(0.05)
        self.assertEqual(self.js("return document.body.dataset.curves"), "drawn")

    def js(self, script, *arguments):
        return self.browser.execute_script(script, *arguments)

    def wait_for_state(self, states, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            state = self.js("return document.body.dataset.state")
            if state in states:
                return state
            time.sleep(0.02)
        self.fail("the page never reached " + str(states))

    def type_into(self, name, text):
        field = self.browser.find_element("id", "in-" + name)
        self.js("arguments[0].value = ''", field)
        if text:
            field.send_keys(text)
        else:  # an emptied field: no key is typed, so say so
            self.js("arguments[0].dispatchEvent(new Event('input', {bubbles: true}))", field)
        time.sleep(0.05)
        return self.wait_for_state({"answered", "refused", "failed"})

    def message(self, name):
        return self.browser.find_element("id", "msg-" + name).text

    def test_page_prints_the_command_lines_digits(self):
        for state, arguments in CASES:
            with self.subTest(arguments):
                self.assertEqual(self.open(state), "answered")
                self.assertEqual(self.js("return document.body.dataset.service"), "worker")
                text = self.js("return document.getElementById('text-output').textContent")
                self.assert_same_text(text, command_line(arguments))
                # The table's printed powers are those of the text's rows, in order.
                shown = [cell.text for cell in self.browser.find_elements("css selector", "#tables td:nth-child(2)")]
                self.assertTrue(shown)
                if "solve" not in arguments:
                    printed = [line.split()[-1] for line in text.splitlines()
                               if line.strip() and all(re.fullmatch(r"[0-9.*]+", f) for f in line.split())]
                    cells = self.browser.find_elements("css selector", "#tables td:last-child")
                    self.assertEqual([c.text for c in cells], printed)
                self.check_full_precision(arguments)

    def test_size_headings_say_what_n_counts(self):
        cases = [  # (address, the heading of the size column, as the command line's table says it)
            ("test=cluster&icc=0.05&way=d&d=0.4&question=sizes&sizes=10:30:10", "N clusters"),
            ("test=correlation&way=rho&rho=0.3&question=sizes&sizes=50:100:50", "N pairs"),
            ("test=regression&predictors=3&way=f2&f2=0.1&question=sizes&sizes=50:100:50", "N in all"),
            ("test=anova&groups=3&way=f&f=0.25&question=sizes&sizes=20:40:20", "N per cell"),
            # The design decides it: a sequential survival endpoint counts events.
            ("test=sequential&endpoint=survival&looks=3&design_power=&way=hazard_ratio&hazard_ratio=0.7"
             "&question=sizes&sizes=100:300:100", "N events"),
        ]
        for state, heading in cases:
            with self.subTest(state):
                self.assertEqual(self.open(state), "answered")
                self.assertEqual(self.browser.find_element("css selector", "#tables th").text, heading)
                self.assertIn(heading.split(" ", 1)[1] + ".", self.browser.find_element("id", "answer").text)

    def assert_same_text(self, got, wanted):
        """The same text character for character, but for the numbers printed
        in full precision (a design's quantities and the tables of its looks,
        15 significant digits or more): these within 1e-14 relative, as the
        page's mathematical library rounds some last digits otherwise."""
        number = r"([+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?)"
        got_parts, wanted_parts = re.split(number, got), re.split(number, wanted)
        self.assertEqual(got_parts[0::2], wanted_parts[0::2])  # the words and spaces
        digits = lambda text: len(re.sub(r"^[+-]?[0.]*", "", text.split("e")[0]).replace(".", ""))
        for field, wanted_field in zip(got_parts[1::2], wanted_parts[1::2]):
            if max(digits(field), digits(wanted_field)) < 15:
                self.assertEqual(field, wanted_field)
            else:
                self.assertLessEqual(abs(float(field) - float(wanted_field)), 1e-14 * abs(float(wanted_field)),
                                     (field, wanted_field))

    def check_full_precision(self, arguments):
        expected = list(csv.reader(io.StringIO(command_line(arguments, "--format", "csv"))))
        full = [cell.get_attribute("data-full")
                for cell in self.browser.find_elements("css selector", "#tables td[data-full]")]
        if "solve" in arguments:
            reference = expected[1][2:]
        else:
            reference = [row[-1] for row in expected[1:] if not row[0].startswith("#")]
        self.assertEqual(len(full), len(reference))
        for value, wanted in zip(full, reference):
            self.assertEqual(value == "", wanted == "")
            if wanted:
                self.assertLessEqual(abs(float(value) - float(wanted)), 1e-14)

    def test_bad_values_get_a_message_beside_the_field(self):
        cases = [  # (address, field, text typed, message)
            ("test=anova&groups=3&delta=0.1", "groups", "1", "expects a whole number from 2 to 2147483647"),
            ("test=anova&groups=3&delta=0.1", "level", "1.5", "expects a number strictly between 0 and 1"),
            ("test=anova&groups=3&delta=0.1", "delta", "0.1,x", "'x': expects a number above 0"),
            ("test=anova&groups=3&delta=0.1&question=sizes", "sizes", "30:10", "expects START:LARGEST[:INCREMENT]"),
            ("test=correlation&rho=0.3&question=sizes&sizes=3:10", "sizes", "2:10", "at least 3"),
            ("test=anova&groups=3&way=effects&effects=1,-1,0&sd=2", "effects", "1,2", "expects 3 numbers"),
            ("test=anova&groups=3&way=effects&effects=1,-1,0&sd=2", "effects", "1,1,1", "the effects are all equal"),
            ("test=proportions&p1=0.5&p2=0.7", "p2", "0.5", "other than p1"),
            ("test=correlation&rho=0.3", "rho", "1", "strictly between -1 and 1"),
            ("test=regression&predictors=5&way=f2&f2=0.1", "tested", "6", "expects at most predictors 5"),
            ("test=regression&predictors=5&tested=2&way=r2_full&r2_full=0.3&r2_reduced=0.1", "r2_reduced", "0.3",
             "expects less than r2_full 0.3"),
            ("test=regression&predictors=5&tested=2&way=r2_full&r2_full=0.3&r2_reduced=0.1", "tested", "",
             "missing; r2_full needs it"),
            ("test=twoway&levels_a=2&levels_b=2&interactions=yes&effect=interaction&way=cell_means"
             "&cell_means=1,0,0,0&sd=1", "cell_means", "1,2,3,4", "the means have no interaction"),
            ("test=twoway&levels_a=2&levels_b=2&way=cell_means&cell_means=1,0,0,0&sd=1", "cell_means", "1,0,0,1",
             "cell means give the interaction's effect only"),
            ("test=chisq&df=2&w=0.3", "df", "0", "expects a whole number from 1 to 2147483647"),
            (MIXED + "&scale=1", "between", "2,1", "'1': expects whole numbers from 2, separated by commas"),
            (MIXED + "&scale=1", "effect", "B2", "expects an effect of the design: B1, W1, B1:W1"),
        ]
        for state, name, text, message in cases:
            with self.subTest(name=name, text=text):
                self.open(state)
                self.assertEqual(self.type_into(name, text), "refused")
                self.assertIn(message, self.message(name))
                field = self.browser.find_element("id", "in-" + name)
                self.assertEqual(field.get_attribute("aria-invalid"), "true")
                self.assertIn("msg-" + name, field.get_attribute("aria-describedby"))
                with self.assertRaises(NoAlertPresentException):
                    self.browser.switch_to.alert.text
                self.assertEqual(self.browser.find_element("id", "answer").text,
                                 "Correct the marked fields to see the answer.")

    def test_refusals_are_the_command_lines(self):
        # The message beside a field is the command line's, but for the way
        # each names a field: "--predictors 3" there, "predictors 3" here.
        cases = [  # (address, field, text typed, the same plan on the command line)
            ("test=anova&groups=3&delta=0.1", "groups", "1", "--test anova --groups 1 --delta 0.1 --power 0.8"),
            ("test=anova&groups=3&delta=0.1", "level", "1.5", "--test anova --level 1.5 --delta 0.1 --power 0.8"),
            ("test=correlation&rho=0.3", "rho", "2", "--test correlation --rho 2 --power 0.8"),
            ("test=regression&predictors=3&way=f2&f2=0.1", "tested", "5",
             "--test regression --predictors 3 --tested 5 --f2 0.1 --power 0.8"),
            ("test=anova&groups=3&way=effects&effects=1,-1,0&sd=2", "effects", "1,1,1",
             "--test anova --groups 3 --effects 1,1,1 --sd 2 --power 0.8"),
            ("test=proportions&p1=0.5&p2=0.7", "p2", "0.5", "--test proportions --p1 0.5 --p2 0.5 --power 0.8"),
            ("test=ttest&way=difference&difference=1&sd=2", "sd", "0",
             "--test ttest --difference 1 --sd 0 --power 0.8"),
            (MIXED + "&scale=1", "sd", "1,1", "--test mixed --between 2 --within 3 --cell-means 0,0.3,0.6,0,0,0 "
             "--sd 1,1 --rho 0.5 --scale 1 --power 0.8"),
            (MIXED + "&scale=1", "correlation", "1,0.5", "--test mixed --between 2 --within 3 --cell-means "
             "0,0.3,0.6,0,0,0 --sd 1 --rho 0.5 --correlation 1,0.5 --scale 1 --power 0.8"),
            ("test=sequential&looks=3&design_power=&way=d&d=0.3&question=power&power=0.9", "design_power", "0.8",
             "--test sequential --looks 3 --design-power 0.8 --d 0.3 --power 0.9"),
            ("test=sequential&looks=3&design_power=&question=effect&size=100&power=0.9", "design_power", "0.95",
             "--test sequential --looks 3 --design-power 0.95 --solve effect --size 100 --power 0.9"),
            # The followed design power refused where the target is typed.
            ("test=sequential&looks=3&design_power=&way=d&d=0.3&question=power&power=0.9", "power", "0.02",
             "--test sequential --looks 3 --d 0.3 --power 0.02"),
            ("test=dependent-correlations&upper_triangle=0.5,0.3,0.4&way=rho2&rho2=0.3", "upper_triangle",
             "0.9,0.5,0.9", "--test dependent-correlations --upper-triangle 0.9,0.5,0.9 --rho2 0.3 --power 0.8"),
            (CLUSTER + "&size=30", "size", "2",
             "--test cluster --icc 0.05 --d 0.4 --solve cluster-size --size 2 --power 0.8"),
        ]
        for state, name, text, arguments in cases:
            with self.subTest(name=name, text=text):
                run = subprocess.run([QUORVAN, *arguments.split()], capture_output=True, text=True)
                self.assertNotEqual(run.returncode, 0)
                wanted = re.sub(r"^quorvan: --[a-z0-9-]+( '[^']*')?: ", "", run.stderr.strip().splitlines()[0])
                wanted = re.sub(r"--([a-z0-9-]+)", lambda m: m.group(1).replace("-", "_"), wanted)
                self.open(state)
                self.assertEqual(self.type_into(name, text), "refused")
                self.assertEqual(re.sub(r"^'[^']*': ", "", self.message(name)), wanted)

    def test_form_and_menu_from_the_catalogue(self):
        self.open("test=ttest&way=difference&difference=1&sd=2&question=power&power=0.8")
        select = Select(self.browser.find_element("id", "in-test"))
        names = [option.get_attribute("value") for option in select.options]
        titles = [option.text for option in select.options]
        self.assertIn("anova", names)
        self.assertIn("One-way analysis of variance: K groups of N", titles)
        self.assertFalse(set(names) & set(titles))  # readable names, not the command line's
        families = self.js("return [...document.querySelectorAll('#in-test optgroup')].map((g) => g.label)")
        self.assertIn("Exact noncentral F", families)
        self.assertEqual(len(families), len(set(families)))
        self.assertEqual(self.browser.find_element("css selector", "label[for=in-difference]").text, "Difference")
        self.assertIn("standard deviation within each group",
                      self.browser.find_element("id", "hint-sd").text)
        # A test's starting values are those of its first example.
        self.open("test=chisq")
        self.assertEqual(self.browser.find_element("id", "in-df").get_attribute("value"), "5")
        self.assertEqual(self.browser.find_element("id", "in-w").get_attribute("value"), "0.3")
        # Lists as the form takes them, and an option kept whole on the command line's line.
        self.open(CASES[1][0])
        self.assertIn("(effects 1,-1,0.5,0)", self.browser.find_element("id", "answer").text)
        parts = self.js("return [...document.querySelectorAll('#command span')]"
                        ".map((s) => [s.textContent, getComputedStyle(s).whiteSpace])")
        self.assertIn(["--effects 1,-1,0.5,0", "nowrap"], parts)
        self.assertEqual({style for _, style in parts}, {"nowrap"})

    def test_parameter_search_question_from_the_catalogue(self):
        # Offered only to a test whose catalogue entry searches a parameter,
        # which the form then leaves out, as the command line refuses it.
        self.open("test=ttest&way=d&d=0.5&question=parameter&size=30&power=0.8")
        self.assertTrue(self.js("return document.getElementById('question-parameter').hidden"))
        self.assertEqual(self.js("return document.querySelector('input[name=question]:checked').value"), "power")
        self.assertEqual(self.open(CLUSTER + "&size=10"), "answered")
        self.assertEqual(self.browser.find_element("id", "question-parameter").text,
                         "Smallest cluster size for a power")
        self.assertEqual(self.browser.find_elements("id", "in-cluster_size"), [])
        self.assertEqual(self.browser.find_element("id", "command").text,
                         "quorvan --test cluster --icc 0.05 --d 0.4 --solve cluster-size --size 10 --power 0.8")
        self.assertIn("a limit set by the ICC", self.browser.find_element("id", "answer").text)

    def test_every_tests_starting_form_is_answered(self):
        # Each test starts from its first example, optional fields included.
        self.open("test=anova")
        tests = self.js("return [...document.querySelectorAll('#in-test option')].map((o) => o.value)")
        self.assertIn("mixed", tests)
        for test in tests:
            with self.subTest(test):
                self.assertEqual(self.open("test=" + test), "answered")

    def test_choices_and_flags_follow_the_command_line(self):
        # A select box for a choice, a check box for a flag: each change
        # is the command line's option, and the answer its output.
        self.open("test=proportions&p1=0.5&way=p2&p2=0.6&question=power&power=0.8")
        select = Select(self.browser.find_element("id", "in-alternative"))
        self.assertEqual([o.text for o in select.options], ["two-sided", "greater", "less"])
        select.select_by_visible_text("greater")
        self.wait_for_state({"answered"})
        self.browser.find_element("id", "in-no_correction").click()
        self.assertEqual(self.wait_for_state({"answered"}), "answered")
        arguments = "--test proportions --p1 0.5 --alternative greater --no-correction --p2 0.6 --power 0.8"
        self.assertEqual(self.browser.find_element("id", "command").text, "quorvan " + arguments)
        self.assert_same_text(self.js("return document.getElementById('text-output').textContent"),
                              command_line(arguments))
        # The interaction without interactions in the model is refused beside the effect tested.
        self.open("test=twoway&levels_a=2&levels_b=3&way=f&f=0.25&question=power&power=0.8")
        Select(self.browser.find_element("id", "in-effect")).select_by_visible_text("interaction")
        self.assertEqual(self.wait_for_state({"refused"}), "refused")
        self.assertIn("only with interactions in the model", self.message("effect"))

    def test_address_round_trip(self):
        self.open("test=blocks&treatments=4&f=0.25&question=power&power=0.9")
        self.type_into("treatments", "5")
        self.type_into("f", "0.3")
        self.type_into("level", "0.01")
        answer = self.browser.find_element("id", "answer").text
        address = self.browser.current_url
        state = dict(urllib.parse.parse_qsl(urllib.parse.urlparse(address).fragment))
        self.assertEqual(state, {"test": "blocks", "level": "0.01", "treatments": "5", "question": "power",
                                 "power": "0.9", "way": "f", "f": "0.3"})
        self.browser.get("about:blank")
        self.browser.get(address)
        self.wait_for_state({"answered"})
        self.assertEqual(self.browser.find_element("id", "answer").text, answer)
        self.assertEqual(self.browser.find_element("id", "in-treatments").get_attribute("value"), "5")
        self.assertEqual(self.browser.find_element("id", "command").text,
                         "quorvan --test blocks --level 0.01 --treatments 5 --f 0.3 --power 0.9")

    def downloaded(self, name):
        path = pathlib.Path(DOWNLOADS) / name
        end = time.time() + 10
        while time.time() < end and not path.exists():
            time.sleep(0.05)
        content = path.read_text()
        path.unlink()
        return content

    def assert_same_csv(self, got, wanted):
        """The same records and fields; numbers within 1e-14 (the page's
        mathematical library rounds some last digits otherwise: 3.4e-15 at most measured)."""
        got_rows = list(csv.reader(io.StringIO(got)))
        wanted_rows = list(csv.reader(io.StringIO(wanted)))
        self.assertEqual([len(row) for row in got_rows], [len(row) for row in wanted_rows])
        for got_row, wanted_row in zip(got_rows, wanted_rows):
            for field, wanted_field in zip(got_row, wanted_row):
                if re.fullmatch(r"[0-9.e+-]+", wanted_field) and "." in wanted_field:
                    self.assertLessEqual(abs(float(field) - float(wanted_field)), 1e-14, (field, wanted_field))
                else:
                    self.assertEqual(field, wanted_field)

    def test_design_power_follows_the_power_target(self):
        self.open("test=sequential&looks=4&design_power=&way=d&d=0.3&question=power&power=0.9")
        field = self.browser.find_element("id", "in-design_power")
        self.assertEqual(field.get_attribute("placeholder"), "= power target")
        cases = [  # (field, text typed, the command line shown and computed)
            ("power", "0.85", "--test sequential --looks 4 --d 0.3 --power 0.85"),
            ("design_power", "0.85", "--test sequential --looks 4 --design-power 0.85 --d 0.3 --power 0.85"),
            ("design_power", "", "--test sequential --looks 4 --d 0.3 --power 0.85"),
        ]
        for name, text, arguments in cases:
            with self.subTest(name=name, text=text):
                self.assertEqual(self.type_into(name, text), "answered")
                self.assertEqual(self.browser.find_element("id", "command").text, "quorvan " + arguments)
                self.assert_same_text(self.js("return document.getElementById('text-output').textContent"),
                                      command_line(arguments))
        # A table of sizes has no target: the field left empty is the design's power 0.8.
        self.browser.find_element("css selector", "input[name=question][value=sizes]").click()
        self.assertEqual(self.wait_for_state({"answered"}), "answered")
        self.assertEqual(self.browser.find_element("id", "in-design_power").get_attribute("placeholder"), "0.8")
        sizes = self.browser.find_element("id", "in-sizes").get_attribute("value")
        self.assert_same_text(self.js("return document.getElementById('text-output').textContent"),
                              command_line("--test sequential --looks 4 --d 0.3 --sizes " + sizes))

    def test_boundaries_are_the_command_lines_picture(self):
        cases = [  # (address, the same design on the command line, whose --power is the design's power)
            ("test=sequential&looks=4&spending=ld-obf&futility=ld-obf&alternative=greater&level=0.025"
             "&design_power=&way=d&d=0.3&question=power&power=0.9",
             "--test sequential --looks 4 --spending ld-obf --futility ld-obf --alternative greater --level 0.025 "
             "--power 0.9"),
            ("test=sequential&looks=3&timing=0.3,0.7,1&futility=ld-pocock&design_power=0.85&way=d&d=0.3"
             "&question=sizes&sizes=50:150:50",
             "--test sequential --looks 3 --timing 0.3,0.7,1 --futility ld-pocock --design-power 0.85"),
            ("test=sequential&looks=5&boundary=pocock&design_power=&question=effect&size=200&power=0.85",
             "--test sequential --looks 5 --boundary pocock --power 0.85"),
        ]
        for state, arguments in cases:
            with self.subTest(arguments):
                self.assertEqual(self.open(state), "answered")
                self.assertTrue(self.browser.find_element("id", "boundaries").is_displayed())
                self.browser.find_element("id", "download-boundaries").click()
                with tempfile.TemporaryDirectory() as folder:
                    path = pathlib.Path(folder) / "boundaries.svg"
                    command_line(arguments, "--plot-against", "information", "--plot", str(path))
                    self.assertEqual(self.downloaded("quorvan-sequential-boundaries.svg"), path.read_text())
        # Another test has no boundaries: the picture and its download go.
        Select(self.browser.find_element("id", "in-test")).select_by_value("anova")
        self.assertEqual(self.wait_for_state({"answered"}), "answered")
        self.assertFalse(self.browser.find_element("id", "boundaries").is_displayed())
        self.assertFalse(self.browser.find_element("id", "download-boundaries").is_displayed())

    def test_downloads_are_the_command_lines_csv_and_an_svg(self):
        state, arguments = CASES[3]
        self.open(state)
        self.browser.find_element("id", "download-csv").click()
        self.assert_same_csv(self.downloaded("quorvan-blocks.csv"), command_line(arguments, "--format", "csv"))
        self.wait_for_curves()
        self.browser.find_element("id", "download-svg").click()
        picture = xml.dom.minidom.parseString(self.downloaded("quorvan-blocks.svg"))
        texts = [node.firstChild.data for node in picture.getElementsByTagName("text") if node.firstChild]
        self.assertIn("f = 0.25", texts)
        self.assertIn("f = 0.4", texts)
        self.assertTrue(any(t.startswith("N = ") for t in texts))  # the sizes reached
        self.assertTrue(any("target power 0.9" in t for t in texts))
        # A test's extra columns (the attained level) are the command line's too.
        self.open("test=binomial&p0=0.5&way=p1&p1=0.7&question=sizes&sizes=10:30:10")
        self.browser.find_element("id", "download-csv").click()
        self.assert_same_csv(self.downloaded("quorvan-binomial.csv"),
                             command_line("--test binomial --p0 0.5 --p1 0.7 --sizes 10:30:10", "--format", "csv"))

    def test_updates_within_100_ms(self):
        self.open("test=anova&groups=3&delta=0.1&question=power&power=0.8")
        times = []
        for value in ["0.2", "0.15", "0.3", "0.25", "0.12", "0.18", "0.22"]:
            self.assertEqual(self.type_into("delta", value), "answered")
            times.append(float(self.js("return document.body.dataset.updateMs")))
        print("\nupdate times (ms, from the last key to the answer shown):", times, file=sys.stderr)
        self.assertLess(statistics.median(times), 100)

    def stale_marked(self):
        """Whether the tables shown are marked as the previous values' and dimmed."""
        note = not self.js("return document.getElementById('stale').hidden")
        opacity = float(self.js("return getComputedStyle(document.getElementById('tables')).opacity"))
        return note, opacity < 1

    def test_long_work_shows_progress_and_can_be_cancelled(self):
        self.open("test=correlation&rho=0.001&question=power&power=0.999", until=["computing"])
        self.assertEqual(self.browser.find_element("id", "answer").text, "Computing…")
        self.assertEqual(self.stale_marked(), (False, True))  # nothing shown yet to mark
        end = time.time() + 20
        while time.time() < end and "sample size of" not in self.browser.find_element("id", "progress-text").text:
            time.sleep(0.05)
        self.assertIn("Computing the power at a sample size of", self.browser.find_element("id", "progress-text").text)
        self.assertEqual(self.js("return 1 + 1"), 2)  # the page answers while the worker computes
        self.browser.find_element("id", "cancel").click()
        self.assertEqual(self.wait_for_state({"cancelled"}), "cancelled")
        self.assertEqual(self.type_into("rho", "0.3"), "answered")  # a fresh worker computes again
        self.assertEqual(self.js("return document.getElementById('text-output').textContent"),
                         command_line("--test correlation --rho 0.3 --power 0.999"))
        self.assertEqual(self.stale_marked(), (False, False))
        # While a field is refused or the next answer computes, the last one
        # stays in view, marked as the previous values'.
        self.assertEqual(self.type_into("rho", "x"), "refused")
        self.assertEqual(self.stale_marked(), (True, True))
        field = self.browser.find_element("id", "in-rho")
        self.js("arguments[0].value = '0.0011'; arguments[0].dispatchEvent(new Event('input', {bubbles: true}))", field)
        self.assertEqual(self.browser.find_element("id", "answer").text, "Computing…")
        self.assertEqual(self.stale_marked(), (True, True))
        ticks = set()
        end = time.time() + 5
        while time.time() < end and len(ticks) < 5 and self.js("return document.body.dataset.state") == "computing":
            ticks.add(self.browser.find_element("id", "progress-text").text)
            time.sleep(0.1)
        self.assertEqual(len(ticks), 5)  # the progress line moves even between sizes

    def test_the_tables_come_before_long_curves(self):
        # Curves up to 420292 pairs take many times the search: its answer is shown first.
        self.open("test=correlation&way=rho&rho=0.005&question=power&power=0.9", until=["answered"])
        self.assertEqual(self.js("return document.body.dataset.curves"), "drawing")
        self.assertTrue(self.browser.find_element("id", "curves-note").is_displayed())
        self.assertEqual(self.js("return document.getElementById('text-output').textContent"),
                         command_line("--test correlation --rho 0.005 --power 0.9"))
        self.assertTrue(self.browser.find_element("id", "download-svg").get_attribute("disabled"))

    def test_without_workers_the_page_computes_itself(self):
        browser = make_browser()
        try:
            browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {
                "source": "window.Worker = function () { throw new DOMException('blocked', 'SecurityError'); };"})
            state, arguments = CASES[0]
            browser.get((PAGE_DIR / "index.html").as_uri() + "#" + state)
            end = time.time() + 30
            while time.time() < end and browser.execute_script("return document.body.dataset.state") != "answered":
                time.sleep(0.05)
            self.assertEqual(browser.execute_script("return document.body.dataset.service"), "page")
            self.assertEqual(browser.execute_script("return document.getElementById('text-output').textContent"),
                             command_line(arguments))
        finally:
            browser.quit()

    def test_zz_no_request_leaves_the_machine_and_screenshot(self):
        self.open("test=anova&groups=4&way=f&f=0.2,0.25,0.4&question=power&power=0.8")
        urls = []
        for entry in self.browser.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] in ("Network.requestWillBeSent", "Network.webSocketCreated"):
                urls.append(message["params"].get("request", {}).get("url") or message["params"].get("url"))
        self.assertTrue(urls)
        leaving = [url for url in urls if urllib.parse.urlparse(url).scheme not in ("file", "data", "blob")]
        self.assertEqual(leaving, [])
        errors = [e for e in self.browser.get_log("browser") if e["level"] == "SEVERE"]
        self.assertEqual(errors, [])
        if SCREENSHOT:
            self.wait_for_curves()
            self.browser.set_window_size(1400, 1500)
            time.sleep(0.3)
            self.browser.save_screenshot(SCREENSHOT)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
