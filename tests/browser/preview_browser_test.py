#!/usr/bin/env python3
"""The preview page in a real browser: headless Chromium opens `morvix preview` of a copy of a
project, drags "Transform", clicks the gradient bar drawn by the effect to add a stop, and checks
that the viewer's picture changes and that "Save" writes both changes into the project file. With
--screenshot the page is photographed at the end."""
import argparse
import json
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

# A small checksum of the viewer's picture, read back through a canvas.
PICTURE_DIGEST = """
const img = document.getElementById('viewer');
const canvas = document.createElement('canvas');
canvas.width = img.naturalWidth; canvas.height = img.naturalHeight;
const g = canvas.getContext('2d');
g.drawImage(img, 0, 0);
const data = g.getImageData(0, 0, canvas.width, canvas.height).data;
let sum = 0;
for (let i = 0; i < data.length; i += 1) sum = (sum * 31 + data[i]) % 1000000007;
return sum;
"""


def start_preview(morvix, project):
    server = subprocess.Popen([morvix, "preview", str(project), "--port", "0"], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)
    line = server.stdout.readline()
    found = re.search(r"http://127\.0\.0\.1:\d+/", line)
    if not found:
        server.kill()
        raise RuntimeError("morvix preview did not say where it serves: " + line + server.stderr.read())
    return server, found.group(0)


def start_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu",
                     "--window-size=1400,860", "--force-device-scale-factor=1"):
        options.add_argument(argument)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def wait_for_new_picture(driver, after, timeout=60):
    """Waits until the viewer shows a frame requested after `after`; returns its request number."""
    WebDriverWait(driver, timeout).until(
        lambda d: int(d.find_element(By.ID, "viewer").get_attribute("data-shown") or 0) > after)
    return int(driver.find_element(By.ID, "viewer").get_attribute("data-shown"))


def gradient_stops(address):
    """The stops of "Color Gradient" at frame 0, as the server holds them."""
    def fetch(path):
        with urllib.request.urlopen(address + path) as answer:
            return json.loads(answer.read())
    index = next(p["index"] for p in fetch("api/params") if p["key"] == "Color Gradient")
    return next(v["value"]["stops"] for v in fetch("api/state?frame=0")["values"] if v["index"] == index)


def click_gradient_bar(driver, where):
    """Clicks the gradient's bar `where` (0 to 1) of the way along; returns when the effect answered
    and its control was drawn again."""
    picture = driver.find_element(By.CSS_SELECTOR, 'img[data-param="Color Gradient"]')
    drawn = int(picture.get_attribute("data-drawn"))
    width, height = picture.size["width"], picture.size["height"]
    # The bar runs from 4 pixels in on either side and is 20 pixels high from 4 pixels down.
    x = 4 + where * (width - 8) - width / 2
    y = 14 - height / 2
    ActionChains(driver).move_to_element_with_offset(picture, int(x), int(y)).click().perform()
    WebDriverWait(driver, 60).until(lambda d: d.execute_script("return !app.controlBusy && app.controlEvents.length === 0")
                                    and int(picture.get_attribute("data-drawn")) > drawn)


def run(morvix, project, screenshot):
    folder = Path(tempfile.mkdtemp(prefix="morvix_browser_"))
    try:
        copy = folder / "project"
        shutil.copytree(project.parent, copy)
        project_file = copy / project.name
        server, address = start_preview(morvix, project_file)
        driver = None
        try:
            driver = start_browser()
            driver.get(address)
            WebDriverWait(driver, 30).until(lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready"))
            wait_for_new_picture(driver, 0)
            before = driver.execute_script(PICTURE_DIGEST)

            slider = driver.find_element(By.CSS_SELECTOR, '.row[data-param="Transform"] input[type=range]')
            ActionChains(driver).click_and_hold(slider).move_by_offset(slider.size["width"] // 4, 0).release().perform()
            # Once every edit has been answered, the newest frame request shows the last of them.
            WebDriverWait(driver, 60).until(
                lambda d: d.execute_script("return !app.editInFlight && app.editing.size === 0 && app.version > 1"))
            wait_for_new_picture(driver, driver.execute_script("return app.sequence") - 1)
            assert driver.execute_script(PICTURE_DIGEST) != before, "the viewer's picture did not change"
            transform = float(driver.find_element(
                By.CSS_SELECTOR, '.row[data-param="Transform"] input[type=number]').get_attribute("value"))
            assert driver.find_element(By.ID, "dirty").get_attribute("class") == "shown", "the page shows no unsaved change"

            stops = len(gradient_stops(address))
            click_gradient_bar(driver, 0.37)
            assert len(gradient_stops(address)) == stops + 1, "the click on the gradient bar added no stop"

            driver.find_element(By.ID, "save").click()
            WebDriverWait(driver, 30).until(lambda d: d.find_element(By.ID, "status").text.startswith("saved"))
            saved = json.loads(project_file.read_text())
            keys = saved["effect"]["params"]["Transform"]["keys"]
            assert keys[0][0] == 0 and abs(keys[0][1] - transform) < 1e-6, f"the saved key is {keys[0]}, not {transform}"
            assert keys[-1] == [3, 100], f"the last key changed: {keys[-1]}"
            saved_stops = saved["effect"]["params"]["Color Gradient"]["stops"]
            assert len(saved_stops) == stops + 1, f"the saved gradient has {len(saved_stops)} stops, not {stops + 1}"
            if screenshot:
                driver.save_screenshot(str(screenshot))
        finally:
            if driver:
                driver.quit()
            server.terminate()
            status = server.wait(timeout=30)
            errors = server.stderr.read()
        assert status == 0, f"morvix preview ended with status {status}: {errors}"
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--morvix", required=True, help="the morvix command")
    parser.add_argument("--project", required=True, type=Path, help="a project whose folder is copied")
    parser.add_argument("--screenshot", type=Path, help="write a picture of the page here at the end")
    options = parser.parse_args()
    started = time.monotonic()
    run(options.morvix, options.project.resolve(), options.screenshot)
    print(f"preview in the browser: passed in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
