#!/usr/bin/env python3
"""The Windows desktop program under wine64 on a virtual X server, driven as a person would.

    desktop_program_test.py PROGRAM.exe CAPTION_FIT_TESTS.exe

Starts Xvfb, a Wine prefix of its own (where a Chinese font from Debian stands in for SimSun),
nginx serving a sample file slowly, and the stand-in resolving service. Each is stopped by its
id at the end; the prefix's programs with `wineserver -k`. There is no window manager: Wine
draws the window's frame itself, and the test reads titles with xwininfo.
"""
import json
import os
import pathlib
import pwd
import random
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
SUPPORT = ROOT / "tests" / "support"
WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
PROGRAM = ""  # set from the command line
CAPTION_FIT_TESTS = ""  # the window's own test of its captions, run here for the display

TITLE = "QuorvaneV1.2 — quorvane.example"
SAMPLE_LINK = "https://pan.baidu.com/s/1qYsAmpL"
OTHER_LINK = "https://pan.baidu.com/s/test-other-order"
SAMPLE_NAME = "样例文件.bin"
RANGE = 20480
SCREEN = (1024, 768)
OUTER = (437, 478)  # the window's size in its template
# Where the client area starts inside the window: Wine's frame of a fixed-size window with a
# caption, drawn without a window manager, is 3 pixels wide with a caption of 19.
CLIENT = (3, 22)
# From the template: the tab control within the client area, and the middles of controls
# within the tab control (its tab strip included).
TAB_CONTROL = (7, 136)
RESOLVE_BUTTON = (336 + 36, 32 + 12)
COPY_ALL_BUTTON = (8 + 40, 289 + 10)
COPY_ADDRESS_BUTTON = (99 + 40, 289 + 10)
DOWNLOAD_BUTTON = (96 + 112, 247 + 20)
# The credit line before the feedback link is wider than its box in the SimSun stand-in: the
# link gives it the room its own text does not need, and starts where the credit line ends.
FEEDBACK_LINK = (344 + 28, 292 + 8)
# The about page's link follows a caption of five characters.
ABOUT_LINK = (3 + 150, 24 + 8)
BANNER = (215, 65)
# The tabs are as wide as their titles: their middles in the SimSun stand-in.
TAB_MIDDLES = [(30, 10), (93, 10), (152, 10)]
# The banner's top left pixel (red, green, blue).
BANNER_CORNER = (29, 79, 138)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(condition, limit, step=0.1):
    deadline = time.monotonic() + limit
    while True:
        result = condition()
        if result or time.monotonic() >= deadline:
            return result
        time.sleep(step)


def listening(port):
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) == 0


def run(argv, limit=30, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, timeout=limit, check=False,
                          **kwargs).stdout


def stop(process):
    """SIGTERM first, so that nginx stops its workers too; SIGKILL after 5 s."""
    if process is not None and process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


WINDOW_LINE = re.compile(r'^\s*(0x[0-9a-f]+) "(.*)": \("([^"]*)" "[^"]*"\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)')


def program_windows():
    """The program's top-level windows that show: (id, title, x, y, width, height)."""
    name = os.path.basename(PROGRAM)
    found = []
    for line in run(["xwininfo", "-root", "-tree"]).splitlines():
        match = WINDOW_LINE.match(line)
        if match and match.group(3) == name and match.group(2) != "Default IME":
            window, title, _, width, height, x, y = match.groups()
            if "IsViewable" in run(["xwininfo", "-id", window]):
                found.append((window, title, int(x), int(y), int(width), int(height)))
    return found


def screen_pixel(x, y):
    text = run(["import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"])
    match = re.search(r"\((\d+),(\d+),(\d+)", text.splitlines()[-1] if text else "")
    return tuple(int(v) for v in match.groups()) if match else None


def window_icons(window):
    """The icons Wine gives the X window, by width: ARGB values row by row."""
    text = run(["xprop", "-id", window, "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"])
    values = [int(value) for value in text.split("=", 1)[1].split(",")] if "=" in text else []
    icons = {}
    while len(values) >= 2:
        width, height = values[0], values[1]
        icons[width] = values[2:2 + width * height]
        values = values[2 + width * height:]
    return icons


def emblem_pixels(size):
    """The emblem of data/icons drawn at `size` pixels: (red, green, blue, alpha) row by row."""
    with tempfile.TemporaryDirectory() as folder:
        picture = pathlib.Path(folder) / "emblem.png"
        run(["rsvg-convert", "--width", str(size), "--height", str(size), "--output",
             str(picture), str(ROOT / "data" / "icons" / "quorvane.svg")])
        raw = subprocess.run(["convert", str(picture), "-depth", "8", "rgba:-"],
                             capture_output=True, check=True, timeout=30).stdout
    return [tuple(raw[i:i + 4]) for i in range(0, len(raw), 4)]


def set_internet_settings(kinds, proxy="", bypass="", script=""):
    """The user's Internet settings, as Windows keeps them: a header (version, a counter, the
    kinds of setting in use), then the proxy list, its exceptions and a configuration script's
    address, each a length and its characters."""
    blob = struct.pack("<III", 0x46, 1, kinds)
    for text in (proxy, bypass, script):
        blob += struct.pack("<I", len(text)) + text.encode()
    subprocess.run([str(ROOT / "scripts" / "wine-run"), "reg", "add",
                    r"HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections",
                    "/v", "DefaultConnectionSettings", "/t", "REG_BINARY", "/d",
                    (blob + bytes(32)).hex(), "/f"], check=True, timeout=60, capture_output=True)


def clipboard_text():
    return run(["xclip", "-selection", "clipboard", "-o"], limit=10)


class DesktopProgramTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Cleanups run last first, also when the set-up fails half-way.
        cls.folder = pathlib.Path(tempfile.mkdtemp(prefix="quorvane-wingui-"))
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        cls.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", "1", "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
             "-nolisten", "tcp", "-noreset"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True)
        cls.addClassCleanup(stop, cls.xvfb)
        display = cls.xvfb.stdout.readline().strip()
        if not display:
            raise RuntimeError("Xvfb did not start")
        home = cls.folder / "home"
        home.mkdir()
        os.environ.update({
            "DISPLAY": f":{display}",
            "HOME": str(home),
            "WINEPREFIX": str(cls.folder / "prefix"),
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
        })
        # The prefix, made with the font substitutes in place before the program first starts.
        cls.addClassCleanup(subprocess.run, [WINESERVER, "-k"], check=False, timeout=60)
        subprocess.run([str(ROOT / "scripts" / "wine-run"), "regedit",
                        str(SUPPORT / "wine-cjk-fonts.reg")], check=True, timeout=120,
                       capture_output=True)
        cls.user_folder = cls.folder / "prefix" / "drive_c" / "users" / pwd.getpwuid(
            os.getuid()).pw_name

        # Not a whole number of ranges, so the last range is a short one.
        files = cls.folder / "files"
        files.mkdir()
        cls.sample = files / SAMPLE_NAME
        cls.sample.write_bytes(random.Random(7).randbytes(4 * RANGE + 1234))
        # Slowly enough to watch the progress: about a range in two seconds.
        cls.nginx_port = free_port()
        cls.nginx = subprocess.Popen(
            [str(SUPPORT / "start-nginx"), "--foreground", str(files), str(cls.nginx_port),
             str(cls.folder / "nginx-work"),
             f"location /slow/ {{ alias {files}/; limit_rate 10k; }}"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cls.addClassCleanup(stop, cls.nginx)
        cls.resolver_port = free_port()
        cls.resolver_log = cls.folder / "resolver.log"
        with open(cls.resolver_log, "wb") as log:
            cls.resolver = subprocess.Popen(
                ["python3", str(SUPPORT / "stand_in_resolver.py"), "--port",
                 str(cls.resolver_port), "--download-base",
                 f"http://127.0.0.1:{cls.nginx_port}/slow/", "--sample-file", str(cls.sample),
                 "--lifetime", "600"], stdout=log, stderr=subprocess.STDOUT)
        cls.addClassCleanup(stop, cls.resolver)
        if not wait_until(lambda: listening(cls.nginx_port) and listening(cls.resolver_port), 15):
            raise RuntimeError("nginx or the stand-in service did not start")

        # The desktop's opener of web addresses, which Wine's browser hands addresses to,
        # replaced by one that notes what it was given.
        cls.opened_log = cls.folder / "opened.log"
        opener = cls.folder / "bin" / "xdg-open"
        opener.parent.mkdir()
        opener.write_text(f"#!/bin/sh\necho \"$1\" >> '{cls.opened_log}'\n")
        opener.chmod(0o755)
        os.environ["PATH"] = f"{opener.parent}:{os.environ['PATH']}"

    def setUp(self):
        self.program = None
        self.clipboard_owners = []
        shutil.rmtree(self.downloaded().parent, ignore_errors=True)
        # The window writes its settings when it closes; each test starts without them.
        shutil.rmtree(self.settings_file().parent, ignore_errors=True)

    def settings_file(self):
        return self.user_folder / "AppData" / "Roaming" / "Quorvane" / "quorvane.ini"

    def tearDown(self):
        for owner in self.clipboard_owners:
            stop(owner)
        stop(self.program)

    def downloaded(self):
        return self.user_folder / "Downloads" / "Taldrin" / SAMPLE_NAME

    def start_program(self, resolver_port=None, host="127.0.0.1"):
        """Starts the program, asking the resolving service on `host` and `resolver_port` (the
        stand-in's when not given), and waits for its window."""
        environment = dict(os.environ)
        environment["QUORVANE_TEST_RESOLVER_BASE"] = (
            f"http://{host}:{resolver_port or self.resolver_port}/baidu/?url=")
        self.program_log = open(self.folder / "program.log", "wb")
        self.addCleanup(self.program_log.close)
        self.program = subprocess.Popen([WINE, PROGRAM], env=environment,
                                        stdout=self.program_log, stderr=subprocess.STDOUT)
        windows = wait_until(
            lambda: [w for w in program_windows() if w[1] == TITLE], 60, step=0.5)
        self.assertTrue(windows, "the window did not show")
        self.window, _, self.x, self.y, self.width, self.height = windows[0]

    def click(self, x, y):
        run(["xdotool", "mousemove", str(x), str(y), "click", "1"])

    def click_client(self, point):
        self.click(self.x + CLIENT[0] + point[0], self.y + CLIENT[1] + point[1])

    def click_page(self, point):
        self.click_client((TAB_CONTROL[0] + point[0], TAB_CONTROL[1] + point[1]))

    def page_shows(self, page):
        """Whether the tab of `page` is the selected one: only that tab's frame reaches up to
        the tab control's top edge."""
        pixel = screen_pixel(self.x + CLIENT[0] + TAB_CONTROL[0] + TAB_MIDDLES[page][0],
                             self.y + CLIENT[1] + TAB_CONTROL[1])
        return pixel is not None and max(pixel) < 0xE0

    def show_page(self, page):
        """Clicks the page's tab until the page shows: a click that comes while a handler is
        still busy is dropped, as it would be for the user."""
        def clicked():
            self.click_page(TAB_MIDDLES[page])
            return wait_until(lambda: self.page_shows(page), 2, step=0.2)
        self.assertTrue(wait_until(clicked, 20, step=0), f"page {page} does not show")
        time.sleep(0.3)

    def resolved(self):
        """The share links the stand-in service was asked for, in order."""
        prefix = "request /baidu/?url="
        return [line[len(prefix):] for line in self.resolver_log.read_text().splitlines()
                if line.startswith(prefix)]

    def resolve(self, link):
        before = len(self.resolved())
        self.click_page(RESOLVE_BUTTON)
        self.assertTrue(wait_until(
            lambda: len(self.resolved()) > before and self.resolved()[-1] == link, 15),
            self.resolved())
        # The reply may still be on its way: the handler has returned once a click that
        # changes the page is taken.
        self.show_page(1)
        self.show_page(0)

    def copy_to_clipboard(self, text):
        """Puts a text on the desktop's clipboard, as a browser would."""
        offered = self.folder / f"offered{len(self.clipboard_owners)}"
        offered.write_text(text, encoding="utf-8")
        self.clipboard_owners.append(subprocess.Popen(
            ["xclip", "-selection", "clipboard", "-quiet", str(offered)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(0.3)

    def wait_for_message_box(self, limit):
        """The program's message box once it shows. Its caption ends with a full-width colon,
        and it has no owner window."""
        boxes = wait_until(
            lambda: [w for w in program_windows() if w[1].endswith("：")], limit, step=0.3)
        self.assertTrue(boxes, "no message box")
        box = boxes[0][0]
        self.assertIn("not found", run(["xprop", "-id", box, "WM_TRANSIENT_FOR"]))
        return box

    def close_box(self, box):
        run(["xdotool", "windowfocus", "--sync", box])
        run(["xdotool", "key", "Return"])
        self.assertTrue(wait_until(
            lambda: box not in [w[0] for w in program_windows()], 10), "the box stayed")

    def close_and_expect_a_normal_end(self):
        """Closes the window with the close box of its caption and follows the program to its
        end."""
        self.click(self.x + self.width - CLIENT[0] - 8, self.y + 12)
        try:
            status = self.program.wait(timeout=30)
        except subprocess.TimeoutExpired:
            status = None
        self.assertEqual(status, 0, (self.folder / "program.log").read_bytes())

    def opened(self):
        return self.opened_log.read_text().splitlines() if self.opened_log.exists() else []

    def nginx_requests(self):
        log = self.folder / "nginx-work" / "access.log"
        return log.read_text().splitlines() if log.exists() else []

    def download_for_a_while(self):
        """Resolves the sample link and downloads it until a range has arrived; gives the local
        file's length then, with the download still under way."""
        self.start_program()
        self.resolve(SAMPLE_LINK)
        self.show_page(1)
        self.click_page(DOWNLOAD_BUTTON)
        self.assertTrue(wait_until(
            lambda: self.downloaded().exists() and self.downloaded().stat().st_size >= RANGE,
            30))
        return self.downloaded().stat().st_size

    def expect_whole_ranges_of_the_sample(self, at_least):
        kept = self.downloaded().read_bytes()
        sample = self.sample.read_bytes()
        self.assertGreaterEqual(len(kept), at_least)
        self.assertEqual(len(kept) % RANGE, 0)
        self.assertLess(len(kept), len(sample))
        self.assertEqual(kept, sample[:len(kept)])

    def test_the_window_shows_its_title_icon_banner_opacity_skin_and_opens_its_links(self):
        self.start_program()
        self.assertEqual((self.width, self.height), OUTER)
        self.assertEqual((self.x, self.y),
                         ((SCREEN[0] - OUTER[0]) // 2, (SCREEN[1] - OUTER[1]) // 2))
        # The banner fills the client area's top left corner, once the window is painted.
        def banner_shows():
            corner = screen_pixel(self.x + CLIENT[0], self.y + CLIENT[1])
            return corner is not None and all(
                abs(actual - expected) <= 8 for actual, expected in zip(corner, BANNER_CORNER))
        self.assertTrue(wait_until(banner_shows, 10, step=0.5),
                        screen_pixel(self.x + CLIENT[0], self.y + CLIENT[1]))
        # A layered window of opacity 210 out of 255; Wine hands it to the X server's
        # compositor, which Xvfb lacks, as the standard property.
        opacity = run(["xprop", "-id", self.window, "_NET_WM_WINDOW_OPACITY"])
        self.assertIn(f"= {210 * 0x01010101}", opacity)
        # The window's large and small icons, for the taskbar and the title bar, are the
        # emblem's: colours compared where a pixel is opaque, transparency everywhere.
        icons = window_icons(self.window)
        for size in (32, 16):
            self.assertIn(size, icons)
            for argb, expected in zip(icons[size], emblem_pixels(size), strict=True):
                shown = ((argb >> 16) & 255, (argb >> 8) & 255, argb & 255, argb >> 24)
                compared = range(4) if expected[3] == 255 else [3]
                self.assertTrue(all(abs(shown[i] - expected[i]) <= 8 for i in compared),
                                (size, shown, expected))
        # The skin file is the manifest that asks for the system's visual style.
        skin = self.user_folder / "AppData" / "Local" / "quorvane" / "quorvane.skin"
        self.assertEqual(skin.read_bytes(),
                         (ROOT / "src" / "wingui" / "quorvane.manifest").read_bytes())

        # The banner and the feedback link open the feedback page with the desktop's browser;
        # the about page's link opens the about page.
        self.click_client(BANNER)
        self.click_page(FEEDBACK_LINK)
        self.show_page(2)
        self.click_page(ABOUT_LINK)
        # Each goes through a browser process of its own, so they may arrive in any order.
        expected = ["https://quorvane.example/a/jx.html", "https://quorvane.example/feedback",
                    "https://quorvane.example/feedback"]
        self.assertTrue(wait_until(lambda: sorted(self.opened()) == expected, 20), self.opened())

        self.close_and_expect_a_normal_end()
        self.assertEqual(program_windows(), [])

    def test_resolves_links_from_the_clipboard_and_downloads_the_file(self):
        self.start_program()
        # The address box holds the sample link from the start.
        self.resolve(SAMPLE_LINK)
        # A link copied anywhere reaches the address box within about a second (Wine takes the
        # X clipboard over meanwhile).
        self.copy_to_clipboard(OTHER_LINK)
        time.sleep(2.5)
        self.resolve(OTHER_LINK)
        self.copy_to_clipboard(SAMPLE_LINK)
        time.sleep(2.5)
        self.resolve(SAMPLE_LINK)

        # Copy-all puts the result box on the clipboard: the latest block names the sample.
        self.click_page(COPY_ALL_BUTTON)
        box = self.wait_for_message_box(30)
        results = clipboard_text().replace("\r\n", "\n")
        self.close_box(box)
        last = results.rfind("\n\n文件名称：")
        self.assertNotEqual(last, -1, results)
        block = results[last:]
        self.assertTrue(block.startswith(f"\n\n文件名称：{SAMPLE_NAME}\n"), block)
        self.assertIn(f"\n文件尺寸：{self.sample.stat().st_size}\n", block)
        self.assertRegex(block, r"\n文件 MD5：[0-9a-f]{32}\n")
        self.assertIn(f"\n文件地址：http://127.0.0.1:{self.nginx_port}/slow/", block)

        # The download button fetches the file into the initial folder, range by range, and
        # says when it is done.
        self.show_page(1)
        requests_before = len(self.nginx_requests())
        self.click_page(DOWNLOAD_BUTTON)
        box = self.wait_for_message_box(90)
        self.close_box(box)
        self.assertEqual(self.downloaded().read_bytes(), self.sample.read_bytes())
        # Four whole ranges and a short one, each a 206 reply.
        ranges = self.nginx_requests()[requests_before:]
        self.assertEqual(len(ranges), 5, ranges)
        for line in ranges:
            self.assertIn(' 206 "bytes=', line)

        self.close_and_expect_a_normal_end()

    def test_escape_stops_a_download_that_a_later_click_continues(self):
        before = self.download_for_a_while()
        run(["xdotool", "windowfocus", "--sync", self.window])
        run(["xdotool", "key", "Escape"])
        self.close_box(self.wait_for_message_box(30))
        self.expect_whole_ranges_of_the_sample(before)

        self.click_page(DOWNLOAD_BUTTON)
        self.close_box(self.wait_for_message_box(90))
        self.assertEqual(self.downloaded().read_bytes(), self.sample.read_bytes())
        self.close_and_expect_a_normal_end()

    def test_closing_the_window_stops_a_download_after_the_range_on_its_way(self):
        before = self.download_for_a_while()
        self.close_and_expect_a_normal_end()
        self.expect_whole_ranges_of_the_sample(before)

    def start_test_server(self, name, replies, *options):
        """The scriptable test server with these replies and options; gives its port and the
        folder where it saves the requests."""
        port = free_port()
        script = self.folder / f"{name}.json"
        script.write_text(json.dumps({"replies": replies}))
        requests = self.folder / f"{name}-requests"
        requests.mkdir(exist_ok=True)
        service = subprocess.Popen(
            ["python3", str(SUPPORT / "http_test_server.py"), "--port", str(port), "--script",
             str(script), "--record-dir", str(requests), "--time-limit", "300", *options],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop, service)
        self.assertTrue(wait_until(lambda: listening(port), 15))
        return port, requests

    def test_a_download_across_cut_connections_completes_without_a_click(self):
        """Every connection is cut after a range and a half: the download carries on by itself,
        keeping what each cut reply brought, and its only message box is the last one."""
        # The server takes each character of a script as one byte.
        sample = os.fsencode(self.sample).decode("latin-1")
        server_port, requests = self.start_test_server(
            "cut", [{"repeat": True, "file": sample, "cut_after_body_bytes": RANGE * 3 // 2}])
        resolver_port = free_port()
        self.resolver_log = self.folder / "cut-resolver.log"
        with open(self.resolver_log, "wb") as log:
            resolver = subprocess.Popen(
                ["python3", str(SUPPORT / "stand_in_resolver.py"), "--port", str(resolver_port),
                 "--download-base", f"http://127.0.0.1:{server_port}/", "--sample-file",
                 str(self.sample), "--lifetime", "300"], stdout=log, stderr=subprocess.STDOUT)
        self.addCleanup(stop, resolver)
        self.assertTrue(wait_until(lambda: listening(resolver_port), 15))
        self.start_program(resolver_port)
        self.resolve(SAMPLE_LINK)
        self.show_page(1)
        self.click_page(DOWNLOAD_BUTTON)
        self.close_box(self.wait_for_message_box(90))
        self.assertEqual(self.downloaded().read_bytes(), self.sample.read_bytes())
        # More requests than ranges: connections were cut on the way.
        ranges = len(self.sample.read_bytes()) // RANGE + 1
        self.assertGreater(len(list(requests.iterdir())), ranges)
        self.close_and_expect_a_normal_end()

    def test_one_click_completes_a_share_whose_address_expires_on_the_way(self):
        """The stand-in serves the share itself and hands out a new address at every resolve,
        numbered, each stopping after a MiB: one click still brings the file byte for byte,
        renewing the address at least twice, with one message at the end; the result box and
        the copy command then give the address that worked last."""
        sample = self.folder / "expiring" / SAMPLE_NAME
        sample.parent.mkdir()
        sample.write_bytes(random.Random(13).randbytes(5 * 512 * 1024 + 1234))
        resolver_port = free_port()
        self.resolver_log = self.folder / "expiring-resolver.log"
        with open(self.resolver_log, "wb") as log:
            resolver = subprocess.Popen(
                ["python3", str(SUPPORT / "stand_in_resolver.py"), "--port", str(resolver_port),
                 "--sample-file", str(sample), "--expire-after-bytes", str(1024 * 1024),
                 "--lifetime", "300"], stdout=log, stderr=subprocess.STDOUT)
        self.addCleanup(stop, resolver)
        self.assertTrue(wait_until(lambda: listening(resolver_port), 15))
        link = "https://pan.baidu.com/s/test-expiring"
        self.start_program(resolver_port)
        self.copy_to_clipboard(link)
        time.sleep(2.5)
        # The first click after the clipboard changed may be dropped under Wine: click until the
        # service is asked, then let the reply arrive as resolve() does.
        def clicked():
            self.click_page(RESOLVE_BUTTON)
            return wait_until(lambda: link in self.resolved(), 5)
        self.assertTrue(wait_until(clicked, 30, step=0), self.resolved())
        self.show_page(1)
        resolves = len(self.resolved())
        self.click_page(DOWNLOAD_BUTTON)
        self.close_box(self.wait_for_message_box(120))
        self.assertFalse(wait_until(
            lambda: [w for w in program_windows() if w[1].endswith("：")], 2.5, step=0.3))
        self.assertEqual(self.downloaded().read_bytes(), sample.read_bytes())
        # Every resolve, the renewals included, handed out the next number.
        last = len(self.resolved())
        self.assertGreaterEqual(last, resolves + 2)

        address = f"http://127.0.0.1:{resolver_port}/files/{last}/"
        self.show_page(0)
        self.click_page(COPY_ALL_BUTTON)
        self.close_box(self.wait_for_message_box(30))
        results = clipboard_text().replace("\r\n", "\n")
        line = results.rfind("\n文件地址：")
        self.assertNotEqual(line, -1, results)
        self.assertTrue(results[line:].startswith(f"\n文件地址：{address}"), results[line:])
        self.click_page(COPY_ADDRESS_BUTTON)
        self.close_box(self.wait_for_message_box(30))
        self.assertTrue(clipboard_text().startswith(address), clipboard_text())
        self.close_and_expect_a_normal_end()

    def test_the_system_proxy_carries_the_resolve_and_the_download(self):
        """The user's Internet settings ask for detection (which finds nothing here), a
        configuration script whose server never answers, and a proxy of ours with loopback
        included: the window waits a few seconds for the script, then the named proxy carries
        the page fetch and every range. Wine's WinHTTP asks a proxy on the origin's own host in
        origin form, so the origins are "localhost" and the proxy 127.0.0.1."""
        proxy_port, proxied = self.start_test_server("proxy", [], "--proxy")
        script_port, script_requests = self.start_test_server(
            "script", [{"repeat": True, "body": "", "delay_ms": 100000}])
        resolver_port = free_port()
        self.resolver_log = self.folder / "proxied-resolver.log"
        with open(self.resolver_log, "wb") as log:
            resolver = subprocess.Popen(
                ["python3", str(SUPPORT / "stand_in_resolver.py"), "--port", str(resolver_port),
                 "--download-base", f"http://localhost:{self.nginx_port}/", "--sample-file",
                 str(self.sample), "--lifetime", "300"], stdout=log, stderr=subprocess.STDOUT)
        self.addCleanup(stop, resolver)
        self.assertTrue(wait_until(lambda: listening(resolver_port), 15))
        set_internet_settings(8 | 4 | 2, f"127.0.0.1:{proxy_port}", "<-loopback>",
                              f"http://127.0.0.1:{script_port}/proxy.pac")
        # Back to no setting (detection only) for the other tests.
        self.addCleanup(set_internet_settings, 8 | 1)

        self.start_program(resolver_port, "localhost")
        self.resolve(SAMPLE_LINK)
        self.show_page(1)
        self.click_page(DOWNLOAD_BUTTON)
        self.close_box(self.wait_for_message_box(60))
        self.assertEqual(self.downloaded().read_bytes(), self.sample.read_bytes())
        firsts = [path.read_bytes().split(b"\r\n", 1)[0] for path in proxied.iterdir()]
        self.assertIn(b"GET http://localhost:%d/baidu/?url=%s HTTP/1.1"
                      % (resolver_port, SAMPLE_LINK.encode()), firsts)
        ranges = [line for line in firsts
                  if line.startswith(b"GET http://localhost:%d/" % self.nginx_port)]
        self.assertEqual(len(ranges), len(self.sample.read_bytes()) // RANGE + 1, firsts)
        self.assertTrue(list(script_requests.iterdir()), "the script was not asked for")
        self.close_and_expect_a_normal_end()

    def test_the_settings_file_gives_the_count_the_folder_and_the_service(self):
        """The count, the folder and the resolving service's base come from the settings file:
        the file lands in that folder over several connections (a short first range), and the
        window writes its choices back when it closes. The folder, named in characters that
        code page 936 has not got and without its separator, takes a file whose resolved name
        has such characters too, under that very name."""
        self.settings_file().parent.mkdir(parents=True)
        # UTF-16 with its byte-order mark, as the program writes it.
        self.settings_file().write_text(
            "[download]\r\nconnections=4\r\nfolder=C:\\users\\Łukasz Ørsted\r\n"
            f"[resolve]\r\nbase=http://127.0.0.1:{self.resolver_port}/baidu/?url=\r\n",
            encoding="utf-16")
        saved = self.folder / "prefix" / "drive_c" / "users" / "Łukasz Ørsted" / "한국어.mp4"
        self.addCleanup(shutil.rmtree, saved.parent, ignore_errors=True)
        requests_before = len(self.nginx_requests())
        # Only the file names the service that answers.
        self.start_program(free_port())
        link = "https://pan.baidu.com/s/test-name-hangul"
        self.copy_to_clipboard(link)
        time.sleep(2.5)
        self.resolve(link)
        self.show_page(1)
        self.click_page(DOWNLOAD_BUTTON)
        self.close_box(self.wait_for_message_box(90))
        self.assertEqual(saved.read_bytes(), self.sample.read_bytes())
        self.assertEqual(list(saved.parent.iterdir()), [saved])
        ranges = self.nginx_requests()[requests_before:]
        self.assertIn(' "bytes=0-65535" ', ranges[0])
        self.close_and_expect_a_normal_end()
        written = self.settings_file().read_bytes().decode("utf-16")
        self.assertIn("connections=4", written)
        self.assertIn("folder=C:\\users\\Łukasz Ørsted\r\n", written)
        self.assertIn(f"base=http://127.0.0.1:{self.resolver_port}/baidu/?url=", written)

    def test_every_caption_fits_its_box_at_every_scale(self):
        """In this prefix's stand-in font, at 100, 125 and 150 %: the test program builds the
        window at each size and measures its captions."""
        result = subprocess.run([WINE, CAPTION_FIT_TESTS], capture_output=True, text=True,
                                timeout=120, check=False)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_closing_the_window_ends_a_stalled_resolve_at_once(self):
        """A resolving service that does not answer holds nothing up once the window is
        closed."""
        port, requests = self.start_test_server(
            "stall", [{"body": "{}", "delay_ms": 100000}])
        self.start_program(port)
        self.click_page(RESOLVE_BUTTON)
        self.assertTrue(wait_until(lambda: list(requests.iterdir()), 15))
        # Within half a minute, long before the service would answer.
        self.close_and_expect_a_normal_end()


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: desktop_program_test.py PROGRAM.exe CAPTION_FIT_TESTS.exe")
    PROGRAM = os.path.realpath(sys.argv.pop(1))
    CAPTION_FIT_TESTS = os.path.realpath(sys.argv.pop(1))
    unittest.main(verbosity=2)
