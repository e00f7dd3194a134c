#!/usr/bin/env python3
"""The campaign page as a browser lays it out, on a desktop, a narrow window, a phone and paper.

    page_layout.py [--shots DIR] PAGE...
    page_layout.py [--shots DIR] --campaign TURN_CAMPAIGN

Opens each page in headless Chromium, driven through its DevTools protocol over a pipe, and reads
the layout back with an expression evaluated through the protocol (the page, which has no script
of its own, is loaded as it is):
- nothing reaches past the right edge of the window (a table may be wider than its box, which
  then scrolls), and the page itself never scrolls sideways;
- on a phone the page is laid out at the phone's width, not zoomed out;
- every text of a chart is at least 9 px high on the screen, lies inside its chart, and no two
  of them overlap or come closer than 2 px; the legends are as readable;
- at a desktop's width every table shows whole, without scrolling;
- in print the scroll boxes are gone, the text is black on white and each chart fits the page;
- and the HTML checker (tidy, where it is installed) finds nothing to report.
With --campaign, plays campaigns of few and of many months and characters with the given
turn_campaign program and checks their pages. --shots keeps a screenshot of each layout.
Exits 77 (skipped) when Chromium is not installed.
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

MIN_TEXT_PX = 9.0
SLACK = 0.5  # px of rounding allowed at an edge
LABEL_GAP = 2.0  # px that two labels of a chart keep between them at least

LAYOUTS = [
    # name, width, height, phone, print
    ("desktop-1280", 1280, 900, False, False),
    ("window-400", 400, 900, False, False),
    ("phone-400", 400, 800, True, False),
    ("print-a4", 720, 1000, False, True),
]

CAMPAIGNS = [
    # months, characters, seed: few months, a full table of characters, many years
    (3, 5, 3),
    (30, 50, 7),
    (120, 12, 11),
]

MEASURE = r"""
(() => {
  const root = document.documentElement;
  const out = {
    width: root.clientWidth, scrollWidth: root.scrollWidth,
    scale: window.visualViewport ? window.visualViewport.scale : 1,
    overflow: [], charts: [], legends: [], tables: [],
    colour: getComputedStyle(document.body).color,
    background: getComputedStyle(document.body).backgroundColor,
  };
  const name = (el) => el.tagName.toLowerCase() + (el.id ? "#" + el.id : "") +
      (el.getAttribute("class") ? "." + el.getAttribute("class") : "");
  // The right edge an element shows: cut by each box above it that clips or scrolls.
  const shownRight = (el) => {
    let right = el.getBoundingClientRect().right;
    for (let up = el.parentElement; up && up !== document.body; up = up.parentElement) {
      if (getComputedStyle(up).overflowX !== "visible") {
        right = Math.min(right, up.getBoundingClientRect().right);
      }
    }
    return right;
  };
  for (const el of document.body.querySelectorAll("*")) {
    if (el.closest("svg") && el.tagName.toLowerCase() !== "svg") continue;
    const right = shownRight(el);
    if (right > out.width + 0.5) out.overflow.push({what: name(el), right: right});
  }
  for (const box of document.querySelectorAll("table")) {
    const up = box.parentElement;
    out.tables.push({what: name(box), boxed: up.classList.contains("scroll"),
                     scrolls: up.scrollWidth > up.clientWidth + 0.5,
                     boxOverflow: getComputedStyle(up).overflowX});
  }
  for (const svg of document.querySelectorAll("svg.chart")) {
    const m = svg.getScreenCTM();
    const units = Math.hypot(m.a, m.b);
    const b = svg.getBoundingClientRect();
    const chart = {id: svg.id, left: b.left, top: b.top, right: b.right, bottom: b.bottom,
                   texts: []};
    for (const t of svg.querySelectorAll("text")) {
      const r = t.getBoundingClientRect();
      chart.texts.push({text: t.textContent, kind: t.getAttribute("class"),
                        left: r.left, top: r.top, right: r.right, bottom: r.bottom,
                        px: parseFloat(getComputedStyle(t).fontSize) * units});
    }
    out.charts.push(chart);
  }
  for (const item of document.querySelectorAll("ul.legend li")) {
    out.legends.push({text: item.textContent, px: parseFloat(getComputedStyle(item).fontSize)});
  }
  return JSON.stringify(out);
})()
"""


class Browser:
    """Chromium headless with its DevTools protocol on file descriptors 3 and 4."""

    def __init__(self, chromium, profile):
        to_browser_r, to_browser_w = os.pipe()
        from_browser_r, from_browser_w = os.pipe()
        # Above 4, so that placing them on 3 and 4 in the child overwrites neither.
        child_in = os.dup2(to_browser_r, 10)
        child_out = os.dup2(from_browser_w, 11)
        for fd in (to_browser_r, from_browser_w):
            os.close(fd)

        def place():
            os.dup2(child_in, 3)
            os.dup2(child_out, 4)

        args = [chromium, "--headless", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-extensions", "--remote-debugging-pipe",
                "--user-data-dir=" + profile, "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.log_path = os.path.join(os.path.dirname(profile), "chromium.log")
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.log,
                                     stderr=self.log, pass_fds=(3, 4, child_in, child_out),
                                     preexec_fn=place)
        os.close(child_in)
        os.close(child_out)
        self.out = os.fdopen(to_browser_w, "wb", buffering=0)
        self.inp = os.fdopen(from_browser_r, "rb", buffering=0)
        self.buffer = b""
        self.next_id = 0

    def _read(self):
        while b"\0" not in self.buffer:
            chunk = self.inp.read(65536)
            if not chunk:
                self.log.flush()
                with open(self.log_path, "rb") as f:
                    told = f.read()[-3000:].decode(errors="replace")
                raise RuntimeError("Chromium closed its DevTools pipe; it said:\n" + told)
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.out.write(json.dumps(message).encode() + b"\0")
        while True:
            reply = self._read()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            # An event, which nothing here waits for.

    def close(self):
        try:
            self.call("Browser.close")
        except (RuntimeError, OSError):
            pass
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.out.close()
        self.inp.close()
        self.log.close()


def measure(browser, page, layout, shot):
    _, width, height, phone, paper = layout
    target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
    session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})[
        "sessionId"]
    browser.call("Emulation.setDeviceMetricsOverride",
                 {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": phone},
                 session=session)
    if paper:
        browser.call("Emulation.setEmulatedMedia", {"media": "print"}, session=session)
    url = "file://" + os.path.abspath(page)
    browser.call("Page.navigate", {"url": url}, session=session)
    # Loaded when the page, not the blank one before it, is complete.
    loaded = "document.readyState === 'complete' && location.href === %s" % json.dumps(url)
    for _ in range(600):
        done = browser.call("Runtime.evaluate", {"expression": loaded, "returnByValue": True},
                            session=session)
        if done.get("result", {}).get("value") is True:
            break
        time.sleep(0.05)
    else:
        raise RuntimeError("%s did not load in 30 s" % page)
    result = browser.call("Runtime.evaluate", {"expression": MEASURE, "returnByValue": True},
                          session=session)
    if "exceptionDetails" in result:
        raise RuntimeError("the measuring failed: %s" % result["exceptionDetails"])
    found = json.loads(result["result"]["value"])
    if shot:
        size = browser.call("Page.getLayoutMetrics", session=session)["cssContentSize"]
        picture = browser.call("Page.captureScreenshot", {
            "format": "png", "captureBeyondViewport": True,
            "clip": {"x": 0, "y": 0, "width": width, "height": min(size["height"], 12000),
                     "scale": 1}}, session=session)
        with open(shot, "wb") as f:
            f.write(base64.b64decode(picture["data"]))
    browser.call("Target.closeTarget", {"targetId": target})
    return found


def overlap(a, b):
    """Two labels closer than LABEL_GAP run together ("MAY 1631JUN 1631") as if overlapping."""
    return (min(a["right"], b["right"]) - max(a["left"], b["left"]) > -LABEL_GAP and
            min(a["bottom"], b["bottom"]) - max(a["top"], b["top"]) > -LABEL_GAP)


def faults(found, layout):
    name, width, height, phone, paper = layout
    bad = []
    # A desktop window's scroll bar may take its share; a phone lays out at its own width.
    if not (width - (0 if phone else 20) <= found["width"] <= width):
        bad.append("laid out %s px wide, not at the window's %d px%s" % (
            found["width"], width, " (no viewport for phones?)" if phone else ""))
    scale = found["scale"]
    if found["scrollWidth"] > found["width"]:
        bad.append("the page scrolls sideways: %d px wide in a %d px window" % (
            found["scrollWidth"], found["width"]))
    for item in found["overflow"][:5]:
        bad.append("%s reaches %.1f px, past the window's right edge at %d px" % (
            item["what"], item["right"], found["width"]))
    for table in found["tables"]:
        if not table["boxed"]:
            bad.append("%s is in no scroll box" % table["what"])
        elif paper and table["boxOverflow"] != "visible":
            bad.append("%s scrolls in print (overflow-x: %s)" % (table["what"],
                                                                 table["boxOverflow"]))
        elif not paper and table["boxOverflow"] not in ("auto", "scroll"):
            bad.append("%s cannot scroll in its box" % table["what"])
        if width >= 1280 and table["scrolls"]:
            bad.append("%s does not show whole at %d px" % (table["what"], width))
    if paper:
        if found["colour"] != "rgb(0, 0, 0)" or found["background"] not in (
                "rgb(255, 255, 255)", "rgba(0, 0, 0, 0)"):
            bad.append("print is %s on %s, not black on white" % (found["colour"],
                                                                  found["background"]))
    if not found["charts"]:
        bad.append("no chart in the page")
    for chart in found["charts"]:
        if paper and chart["bottom"] - chart["top"] > height:
            bad.append("%s is %.0f px high, more than a page's %d px" % (
                chart["id"], chart["bottom"] - chart["top"], height))
        texts = chart["texts"]
        if not any(t["kind"] == "month" for t in texts):
            bad.append("%s has no month label" % chart["id"])
        for t in texts:
            px = t["px"] * scale
            if px < MIN_TEXT_PX:
                bad.append("%s: the label %r is %.1f px high, under %.0f px" % (
                    chart["id"], t["text"], px, MIN_TEXT_PX))
            if (t["left"] < chart["left"] - SLACK or t["right"] > chart["right"] + SLACK or
                    t["top"] < chart["top"] - SLACK or t["bottom"] > chart["bottom"] + SLACK):
                bad.append("%s: the label %r runs out of its chart" % (chart["id"], t["text"]))
        for i in range(len(texts)):
            for j in range(i + 1, len(texts)):
                if overlap(texts[i], texts[j]):
                    bad.append("%s: the labels %r and %r overlap or touch" % (
                        chart["id"], texts[i]["text"], texts[j]["text"]))
    for item in found["legends"]:
        if item["px"] * scale < MIN_TEXT_PX:
            bad.append("the legend's %r is %.1f px high" % (item["text"], item["px"] * scale))
    return bad


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


def main(argv):
    shots = None
    campaign = None
    pages = []
    args = list(argv)
    while args:
        arg = args.pop(0)
        if arg == "--shots" and args:
            shots = args.pop(0)
        elif arg == "--campaign" and args:
            campaign = args.pop(0)
        elif arg.startswith("-"):
            sys.stderr.write(__doc__)
            return 2
        else:
            pages.append(arg)
    if bool(campaign) == bool(pages):
        sys.stderr.write(__doc__)
        return 2
    chromium = find_chromium()
    if not chromium:
        print("skipped: Chromium is not installed (scripts/ensure-tools chromium installs it)")
        return 77
    if shots:
        os.makedirs(shots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="turn-page-layout.")
    failed = 0
    checked = 0
    try:
        if campaign:
            for months, characters, seed in CAMPAIGNS:
                folder = os.path.join(work, "game-%d-%d" % (months, characters))
                subprocess.run([campaign, folder, str(months), str(characters), str(seed)],
                               check=True, stdout=subprocess.DEVNULL)
                pages.append(os.path.join(folder, "history", "index.html"))
        os.makedirs(os.path.join(work, "profile"))
        browser = Browser(chromium, os.path.join(work, "profile"))
        try:
            for page in pages:
                if not os.path.isfile(page):
                    print("FAIL: %s: no such page" % page)
                    failed += 1
                    continue
                tag = os.path.basename(os.path.dirname(os.path.dirname(os.path.abspath(page))))
                if shutil.which("tidy"):
                    checked += 1
                    told = subprocess.run(["tidy", "-q", "-e", page], stdout=subprocess.PIPE,
                                          stderr=subprocess.STDOUT, text=True)
                    if told.returncode != 0 or told.stdout:
                        failed += 1
                        print("FAIL: tidy finds fault with %s:\n%s" % (page, told.stdout))
                    else:
                        print("ok: %s: tidy is content" % tag)
                for layout in LAYOUTS:
                    shot = os.path.join(shots, "%s-%s.png" % (tag, layout[0])) if shots else None
                    found = measure(browser, page, layout, shot)
                    bad = faults(found, layout)
                    checked += 1
                    labels = sum(len(c["texts"]) for c in found["charts"])
                    if bad:
                        failed += 1
                        print("FAIL: %s at %s:" % (page, layout[0]))
                        # Alike faults once, with their count.
                        told = {}
                        for line in bad:
                            told[line] = told.get(line, 0) + 1
                        for line, times in list(told.items())[:25]:
                            print("    " + line + (" (%d times)" % times if times > 1 else ""))
                    else:
                        print("ok: %s at %s: %d chart labels, the smallest %.1f px" % (
                            tag, layout[0], labels,
                            min(t["px"] for c in found["charts"] for t in c["texts"]) *
                            found["scale"]))
        finally:
            browser.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (checked - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
