// The page in real browsers, served as plain files by python3 -m http.server (no COOP/COEP):
// Debian's Chromium headless through puppeteer-core, and Firefox ESR through WebDriver BiDi.
//
//   node page_e2e.mjs CASE
//   HUEWHIRL_SITE     the built site (build/web/site)
//   HUEWHIRL_SNAPSHOT the native snapshot tool: the reference pictures
//   E2E_WORK          where pictures are kept (a fresh temporary folder when unset)
//   E2E_DEADLINE_SCALE stretches every deadline (slow machines)
// Cases: figure-640x480 and figure-1920x1080 (each at device scale factors 1, 1.25, 1.5, 2),
// resize, menu (the system menu, About and F10), close, hidden, firefox, fallback (WebGL made
// to fail at its third picture), unsupported (no WebAssembly, no canvas); CASE:webgl and
// CASE:canvas force that presenter. Exits 77 (skipped) when a tool is missing, unless CI=true.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {figureMatcher, launchChromium, launchFirefox, loadPuppeteer, readCanvas, scale, serve,
        tool} from './browser.mjs';

const site = process.env.HUEWHIRL_SITE;
const snapshot = process.env.HUEWHIRL_SNAPSHOT;
const tickMs = 20;
const period = 147;

function say(...what) {
  console.log(`page_e2e: ${what.join(' ')}`);
}
function fail(...what) {
  console.error(`FAIL: ${what.join(' ')}`);
  process.exit(1);
}
function skip(what) {
  if (process.env.CI === 'true') fail(`${what} (CI=true: a missing tool fails)`);
  console.log(`SKIP: ${what}`);
  process.exit(77);
}
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

const puppeteer = await loadPuppeteer(skip);
for (const [name, value] of [['HUEWHIRL_SITE', site], ['HUEWHIRL_SNAPSHOT', snapshot]]) {
  if (!value) fail(`${name} is not set`);
}
if (!fs.existsSync(path.join(site, 'index.html'))) fail(`no site at ${site}: build the web preset`);
if (!fs.existsSync(snapshot)) skip(`no snapshot tool at ${snapshot}: build the release preset`);
if (!tool('convert')) skip('no ImageMagick convert');

const work = process.env.E2E_WORK || fs.mkdtempSync(path.join(os.tmpdir(), 'huewhirl-page-'));
fs.mkdirSync(work, {recursive: true});
const match = figureMatcher(snapshot, work);
const chromium = () => launchChromium(puppeteer, skip);
const firefox = () => launchFirefox(puppeteer, skip, work);

// Looks until the canvas is the figure at the expected device size (the first pictures may come
// before the drawing pass ends), or fails with the last difference.
async function lookExact(page, width, height, name, seconds = 30) {
  const deadline = Date.now() + seconds * 1000 * scale;
  let last = 'no picture yet';
  for (;;) {
    const pictures = await page.evaluate(() => (window.Module && Module.pictures) || 0);
    if (pictures > 0) {
      const seen = await readCanvas(page);
      if (seen.width !== width || seen.height !== height) {
        last = `the canvas holds ${seen.width}x${seen.height}, not ${width}x${height}`;
      } else {
        const found = match(seen.picture, name);
        if (found.k !== null && wantedContext && seen.context !== wantedContext) {
          fail(`${name}: the canvas shows a ${seen.context} context, not ${wantedContext}`);
        }
        if (found.k !== null) return {k: found.k, time: seen.time};
        last = found.why;
      }
    }
    if (Date.now() > deadline) fail(`${name}: no exact picture in ${seconds * scale} s: ${last}`);
    await sleep(200);
  }
}

// Two looks apart: the ring turned by as many ticks as the pictures' times say, give or take
// two (the picture shows the state of the frame it was made in).
function judgeTurning(first, second, name) {
  const elapsed = second.time - first.time;
  const expected = Math.round(elapsed / tickMs);
  const turned = (((second.k - first.k) % period) + period) % period;
  const off = (((turned - expected) % period) + period) % period;
  if (elapsed < 4 * tickMs || Math.min(off, period - off) > 2) {
    fail(`${name}: ${elapsed.toFixed(1)} ms apart the ring turned ${turned} ticks (${first.k} to ` +
         `${second.k}), not about ${expected % period}`);
  }
  say(`${name}: turned ${turned} ticks in ${elapsed.toFixed(1)} ms`);
}

async function openPage(browser, url, width, height, ratio) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  await page.setViewport({width, height, deviceScaleFactor: ratio});
  await page.goto(url);
  page.errors = errors;
  return page;
}

function expectNoErrors(page, name) {
  if (page.errors.length) fail(`${name}: the page said: ${page.errors.join('; ')}`);
}

const [caseName, presenter] = (process.argv[2] || '').split(':');
let query = presenter ? `?presenter=${presenter}` : '';
// A presenter asked for by name must be the one that shows the picture.
let wantedContext = {webgl: 'webgl', canvas: '2d'}[presenter];
if (caseName === 'fallback') {
  // WebGL fails at its third picture: the 2D canvas takes over, on a fresh canvas element.
  query = '?presenter=webgl&presenter-fault=webgl:3';
  wantedContext = '2d';
}
const {server, url: root} = await serve(site);
const url = root + query;
let browser;
try {
  const sizes = {'figure-640x480': [640, 480], 'figure-1920x1080': [1920, 1080]};
  if (sizes[caseName]) {
    browser = await chromium();
    const [width, height] = sizes[caseName];
    for (const ratio of [1, 1.25, 1.5, 2]) {
      const name = `${caseName}@${ratio}`;
      const page = await openPage(browser, url, width, height, ratio);
      const dw = Math.round(width * ratio), dh = Math.round(height * ratio);
      const first = await lookExact(page, dw, dh, `${name}-a`);
      say(`${name}: exact at ${dw}x${dh} (turn ${first.k})`);
      await sleep(400);
      const second = await lookExact(page, dw, dh, `${name}-b`);
      judgeTurning(first, second, name);
      // Served as plain files: no COOP/COEP, so no shared memory, and it runs all the same.
      const isolated = await page.evaluate(() => [crossOriginIsolated, typeof SharedArrayBuffer]);
      if (isolated[0] || isolated[1] !== 'undefined') fail(`${name}: the page had ${isolated}`);
      expectNoErrors(page, name);
      await page.close();
    }
  } else if (caseName === 'fallback') {
    browser = await chromium();
    const page = await openPage(browser, url, 640, 480, 1.25);
    // Two pictures through WebGL, then the canvas in its place.
    await page.waitForFunction(() => Module.pictures >= 3 &&
                                   document.getElementById('client').dataset.context === '2d',
                               {timeout: 30000 * scale});
    const first = await lookExact(page, 800, 600, 'fallback-a');
    await sleep(400);
    const second = await lookExact(page, 800, 600, 'fallback-b');
    judgeTurning(first, second, 'fallback');
    say('fallback: WebGL failed at its third picture, the 2D canvas took over, exact');
  } else if (caseName === 'resize') {
    browser = await chromium();
    const page = await openPage(browser, url, 640, 480, 1);
    await lookExact(page, 640, 480, 'resize-before');
    // A new viewport and a new ratio at once, as a zoom that also resizes the window.
    await page.setViewport({width: 800, height: 600, deviceScaleFactor: 1.5});
    const after = await lookExact(page, 1200, 900, 'resize-after');
    say(`resize: exact at 1200x900 after the viewport changed (turn ${after.k})`);
    await page.setViewport({width: 700, height: 500, deviceScaleFactor: 1});
    await lookExact(page, 700, 500, 'resize-smaller');
    say('resize: exact at 700x500 again');
    expectNoErrors(page, 'resize');
  } else if (caseName === 'menu') {
    browser = await chromium();
    const page = await openPage(browser, url, 640, 480, 1);
    await lookExact(page, 640, 480, 'menu-before');
    const title = await page.title();
    if (title !== 'Huewhirl - by the Huewhirl team') fail(`the page's title is "${title}"`);
    await page.keyboard.press('F10');
    await page.waitForSelector('#sysmenu:not([hidden]) button', {timeout: 10000 * scale});
    const items = await page.$$eval('#sysmenu > *', (nodes) => nodes.map(
        (node) => node.tagName === 'HR' ? '-' : `${node.textContent}${node.disabled ? ' (greyed)' : ''}`));
    const expected = ['Restore (greyed)', 'Move (greyed)', 'Size (greyed)', 'Minimize (greyed)',
                      'Maximize', '-', 'Close', '-', 'About...'];
    if (JSON.stringify(items) !== JSON.stringify(expected)) {
      fail(`the system menu holds ${JSON.stringify(items)}, not ${JSON.stringify(expected)}`);
    }
    say(`menu: F10 opened ${items.join(', ')}`);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#sysmenu[hidden]', {timeout: 10000 * scale});
    // The button opens it too; the keys walk it: from Maximize (the first that applies) down
    // past Close to About..., and up again round the top to it.
    await page.click('#sysmenu-button');
    await page.waitForSelector('#sysmenu:not([hidden]) button', {timeout: 10000 * scale});
    const focused = () => page.evaluate(() => document.activeElement.textContent);
    const walked = [await focused()];
    for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowUp']) {
      await page.keyboard.press(key);
      walked.push(await focused());
    }
    if (walked.join(',') !== 'Maximize,Close,About...,Maximize,About...') {
      fail(`the menu's keys walked ${walked.join(', ')}`);
    }
    await page.keyboard.press('Enter');
    await page.waitForSelector('#box[open]', {timeout: 10000 * scale});
    const box = await page.evaluate(() => ({
      modal: document.getElementById('box').matches(':modal'),
      caption: document.getElementById('box-caption').textContent,
      text: document.getElementById('box-text').textContent,
      pictures: Module.pictures}));
    if (!box.modal) fail('the About box is not modal');
    if (box.caption !== 'Winter 2026' || !box.text.startsWith('Huewhirl: nested squares')) {
      fail(`the About box says "${box.caption}": "${box.text}"`);
    }
    await sleep(300);
    const later = await page.evaluate(() => Module.pictures);
    if (later <= box.pictures) fail('the colours stood still while the About box was open');
    say(`menu: the keys walked to About..., it opened, modal, "${box.caption}"; ${later - box.pictures} pictures meanwhile`);
    await page.click('#box-ok');
    await page.waitForSelector('#box:not([open])', {timeout: 10000 * scale});
    say('menu: OK closed the box');
    // Maximize fills the screen (the Fullscreen API), Restore leaves it; the menu greys by it.
    const choose = async (text) => {
      await page.keyboard.press('F10');
      await page.waitForSelector('#sysmenu:not([hidden]) button', {timeout: 10000 * scale});
      const [item] = await page.$$(`xpath/.//div[@id="sysmenu"]/button[text()="${text}"]`);
      await item.click();
    };
    const greyed = async () => {
      await page.keyboard.press('F10');
      await page.waitForSelector('#sysmenu:not([hidden]) button', {timeout: 10000 * scale});
      const names = await page.$$eval('#sysmenu > button', (nodes) =>
          nodes.filter((node) => node.disabled).map((node) => node.textContent));
      // Closed by its button again: Escape would also leave full screen, as browsers do.
      await page.click('#sysmenu-button');
      await page.waitForSelector('#sysmenu[hidden]', {timeout: 10000 * scale});
      return names.join(', ');
    };
    await choose('Maximize');
    await page.waitForFunction(() => document.fullscreenElement, {timeout: 10000 * scale});
    let deadline = Date.now() + 10000 * scale;
    while ((await greyed()) !== 'Move, Size, Minimize, Maximize') {
      if (Date.now() > deadline) fail(`full screen greys ${await greyed()}`);
      await sleep(100);
    }
    await choose('Restore');
    await page.waitForFunction(() => !document.fullscreenElement, {timeout: 10000 * scale});
    deadline = Date.now() + 10000 * scale;
    while ((await greyed()) !== 'Restore, Move, Size, Minimize') {
      if (Date.now() > deadline) fail(`back from full screen greys ${await greyed()}`);
      await sleep(100);
    }
    say('menu: Maximize filled the screen (Restore offered, Maximize greyed), Restore left it');
    expectNoErrors(page, 'menu');
  } else if (caseName === 'close') {
    browser = await chromium();
    const page = await openPage(browser, url, 640, 480, 1);
    await lookExact(page, 640, 480, 'close-before');
    await page.click('#sysmenu-button');
    await page.waitForSelector('#sysmenu:not([hidden]) button', {timeout: 10000 * scale});
    const [close] = await page.$$('xpath/.//div[@id="sysmenu"]/button[text()="Close"]');
    await close.click();
    await page.waitForSelector('#ended:not([hidden])', {timeout: 10000 * scale});
    const ended = await page.evaluate(() => ({status: Module.endStatus, pictures: Module.pictures,
                                              canvas: !document.getElementById('client-area').hidden}));
    if (ended.status !== 1) fail(`the program ended with ${ended.status}, not 1`);
    if (ended.canvas) fail('the canvas is still shown after Close');
    await sleep(500);
    const after = await page.evaluate(() => Module.pictures);
    if (after !== ended.pictures) fail(`${after - ended.pictures} pictures came after the end`);
    say('close: the page says the program ended (status 1), no pictures after');
    await page.click('#restart');
    await lookExact(page, 640, 480, 'close-restarted');
    say('close: started again, exact');
    expectNoErrors(page, 'close');
  } else if (caseName === 'hidden') {
    browser = await chromium();
    const page = await openPage(browser, url, 640, 480, 1);
    const before = await lookExact(page, 640, 480, 'hidden-before');
    const session = await page.createCDPSession();
    const {windowId} = await session.send('Browser.getWindowForTarget');
    await session.send('Browser.setWindowBounds', {windowId, bounds: {windowState: 'minimized'}});
    await page.waitForFunction(() => document.hidden, {timeout: 10000 * scale});
    // A picture already on its way when the page went may still land: count from a moment on.
    await sleep(100);
    const count = () => ({pictures: Module.pictures, runs: Module.kernelRuns, at: performance.now()});
    const hidden = await page.evaluate(count);
    await sleep(1000);
    const still = await page.evaluate(count);
    const gone = `${(still.at - hidden.at).toFixed(0)} ms hidden`;
    if (still.pictures !== hidden.pictures) fail(`${still.pictures - hidden.pictures} pictures in ${gone}`);
    // The evaluate calls themselves run no thread of the program.
    if (still.runs !== hidden.runs) fail(`the program's threads ran ${still.runs - hidden.runs} times in ${gone}`);
    say(`hidden: no pictures and no thread woken in ${gone}`);
    await session.send('Browser.setWindowBounds', {windowId, bounds: {windowState: 'normal'}});
    await page.waitForFunction(() => !document.hidden, {timeout: 10000 * scale});
    const back = await lookExact(page, 640, 480, 'hidden-back', 5);
    judgeTurning(before, back, 'hidden: back, the ring turned on meanwhile');
    expectNoErrors(page, 'hidden');
  } else if (caseName === 'unsupported') {
    // A browser without WebAssembly (as a locked-down one), one without the canvas, one without
    // either: what the page sees of them, taken away before it runs.
    browser = await chromium();
    for (const [lacking, hide, says] of [
        ['WebAssembly', () => { delete window.WebAssembly; }, 'no WebAssembly'],
        ['the canvas', () => { delete HTMLCanvasElement.prototype.getContext; }, 'no canvas'],
        ['either', () => {
          delete window.WebAssembly;
          delete HTMLCanvasElement.prototype.getContext;
        }, 'neither']]) {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument(hide);
      await page.goto(url);
      await page.waitForSelector('#unsupported:not([hidden])', {timeout: 10000 * scale});
      const text = await page.$eval('#unsupported', (node) => node.textContent.replace(/\s+/g, ' '));
      if (!text.includes(`offers ${says}`)) fail(`without ${lacking} the page says "${text}"`);
      const loaded = await page.evaluate(() => !!document.querySelector('script[src="huewhirl.js"]'));
      if (loaded) fail(`without ${lacking} the page still loaded the program`);
      say(`unsupported: without ${lacking} the page says "${text.trim()}"`);
      await page.close();
    }
  } else if (caseName === 'firefox') {
    browser = await firefox();
    const page = await browser.newPage();
    await page.setViewport({width: 640, height: 480});
    await page.goto(url);
    const ratio = await page.evaluate(() => devicePixelRatio);
    if (ratio !== 1) fail(`Firefox's ratio is ${ratio}, not 1`);
    const first = await lookExact(page, 640, 480, 'firefox-a');
    await sleep(400);
    const second = await lookExact(page, 640, 480, 'firefox-b');
    judgeTurning(first, second, 'firefox');
  } else {
    fail(`no case "${process.argv[2] || ''}"`);
  }
} finally {
  if (browser) await browser.close();
  server.kill();
}
say(`${process.argv[2]}: passed`);
