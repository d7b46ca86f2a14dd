// The web page against its floors, in one run:
// - main-thread ms a picture in Chromium at 1920x1080 (DevTools' TaskDuration over the pictures
//   made meanwhile), each presenter, against the native expansion of the same size
//   (huewhirl_expand_bench, the program's kernel a tick apart); goal: at most 1.5 x;
// - navigation to the first picture of the figure (checked exact) against a blank page's load,
//   both served by python3 -m http.server with the cache off; goal: at most 300 ms more;
// - the site's bytes as a static host sends them gzipped (gzip -9); goal: at most 150 KB.
//
//   node bench/web/page_bench.mjs [--seconds N] [--repeats N]
//   HUEWHIRL_SITE (build/web/site), HUEWHIRL_SNAPSHOT and HUEWHIRL_EXPAND_BENCH (build/release)
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const {figureMatcher, launchChromium, loadPuppeteer, serve} =
    await import(path.join(root, 'tests', 'web', 'browser.mjs'));
const {decodePng} = await import(path.join(root, 'tests', 'web', 'png.mjs'));

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? Number(process.argv[at + 1]) : fallback;
};
const seconds = option('--seconds', 3);
const repeats = option('--repeats', 5);
const site = process.env.HUEWHIRL_SITE || path.join(root, 'build', 'web', 'site');
const snapshot = process.env.HUEWHIRL_SNAPSHOT ||
    path.join(root, 'build', 'release', 'tools', 'huewhirl-snapshot');
const expandBench = process.env.HUEWHIRL_EXPAND_BENCH ||
    path.join(root, 'build', 'release', 'bench', 'huewhirl_expand_bench');
const fail = (what) => {
  console.error(`page_bench: ${what}`);
  process.exit(1);
};
for (const file of [path.join(site, 'index.html'), snapshot, expandBench]) {
  if (!fs.existsSync(file)) fail(`no ${file}: build the web and release presets`);
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const puppeteer = await loadPuppeteer(fail);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'huewhirl-bench-'));

// The site as served, beside a blank page of the same server (the site itself stays as built).
const served = path.join(work, 'site');
fs.cpSync(site, served, {recursive: true});
fs.writeFileSync(path.join(served, 'blank.html'),
                 '<!doctype html><html><head><meta charset="utf-8"><title>blank</title></head>' +
                 '<body></body></html>\n');
const {server, url} = await serve(served);
const browser = await launchChromium(puppeteer, fail);

// 1. Main-thread time a picture.
async function msAPicture(query) {
  const page = await browser.newPage();
  await page.setViewport({width: 1920, height: 1080, deviceScaleFactor: 1});
  await page.goto(url + query);
  await page.waitForFunction(() => window.Module && Module.pictures > 5, {timeout: 30000});
  await sleep(500);
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  const metrics = async () => {
    const {metrics: list} = await session.send('Performance.getMetrics');
    const value = (name) => list.find((m) => m.name === name).value;
    const pictures = await page.evaluate(() => Module.pictures);
    return {task: value('TaskDuration'), script: value('ScriptDuration'), pictures};
  };
  // The picture's own share: the page's present call, and within it the canvas's put.
  await page.evaluate(() => {
    window.benchShares = {present: 0, put: 0};
    const present = Module._hw_page_present;
    Module._hw_page_present = function() {
      const at = performance.now();
      present();
      benchShares.present += performance.now() - at;
    };
    const canvas = document.getElementById('client');
    const context = canvas.dataset.context === '2d' ? canvas.getContext('2d') : null;
    if (context) {
      const put = context.putImageData.bind(context);
      context.putImageData = function(...args) {
        const at = performance.now();
        put(...args);
        benchShares.put += performance.now() - at;
      };
    }
  });
  const before = await metrics();
  await sleep(seconds * 1000);
  const after = await metrics();
  const shares = await page.evaluate(() => benchShares);
  const context = await page.evaluate(() => document.getElementById('client').dataset.context);
  await page.close();
  const pictures = after.pictures - before.pictures;
  return {context, pictures, perSecond: pictures / seconds,
          task: (after.task - before.task) * 1000 / pictures,
          script: (after.script - before.script) * 1000 / pictures,
          present: shares.present / pictures, put: shares.put / pictures};
}

// The native floor, in the same run: the program's expansion kernel, a tick apart.
function nativeMs() {
  const out = path.join(work, 'expand.json');
  execFileSync(expandBench, ['--benchmark_filter=^sse41/1920x1080/tick', `--benchmark_out=${out}`,
                             '--benchmark_out_format=json'], {stdio: 'ignore'});
  const runs = JSON.parse(fs.readFileSync(out)).benchmarks.filter(
      (b) => b.aggregate_name === 'median');
  if (!runs.length) fail('the expand bench gave no median');
  const unit = {ns: 1e-6, us: 1e-3, ms: 1}[runs[0].time_unit];
  return runs[0].real_time * unit;
}

// 2. Navigation to the first picture of the figure, and to a blank page's load.
async function firstFigure() {
  const page = await browser.newPage();
  await page.setCacheEnabled(false);
  await page.setViewport({width: 1920, height: 1080, deviceScaleFactor: 1});
  // The first picture that is not all the window's white: the drawing pass's; kept to be checked.
  await page.evaluateOnNewDocument(() => {
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function(image, ...rest) {
      put.call(this, image, ...rest);
      if (window.firstFigure) return;
      const data = image.data;
      for (let i = 0; i < data.length; i += 4 * 997) {
        if (data[i] !== 255 || data[i + 1] !== 255 || data[i + 2] !== 255) {
          window.firstFigure = {at: performance.now(), png: this.canvas.toDataURL('image/png')};
          return;
        }
      }
    };
  });
  await page.goto(url);
  await page.waitForFunction(() => window.firstFigure, {timeout: 30000});
  const seen = await page.evaluate(() => window.firstFigure);
  await page.close();
  return seen;
}
async function blankLoad() {
  const page = await browser.newPage();
  await page.setCacheEnabled(false);
  await page.goto(url + 'blank.html', {waitUntil: 'load'});
  const at = await page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd);
  await page.close();
  return at;
}

const match = figureMatcher(snapshot, work);
const figureTimes = [], blankTimes = [];
for (let i = 0; i < repeats; ++i) {
  blankTimes.push(await blankLoad());
  const seen = await firstFigure();
  const found = match(decodePng(Buffer.from(seen.png.split(',')[1], 'base64')), `first-${i}`);
  if (found.k === null) fail(`the first picture of the figure is not exact: ${found.why}`);
  figureTimes.push(seen.at);
}

const canvas = await msAPicture('');
const webgl = await msAPicture('?presenter=webgl');
const native = nativeMs();
await browser.close();
server.kill();

// 3. The site as a static host sends it.
let gzipped = 0;
const files = fs.readdirSync(site).sort().map((name) => {
  const bytes = fs.readFileSync(path.join(site, name));
  const packed = zlib.gzipSync(bytes, {level: 9}).length;
  gzipped += packed;
  return `${name} ${bytes.length} (${packed} gzipped)`;
});

const ms = (v) => v.toFixed(2);
console.log(`Main-thread ms a picture at 1920x1080 (${seconds} s each; native expansion ` +
            `${ms(native)} ms, the program's kernel a tick apart):`);
const ratio = (v) => `${(v / native).toFixed(2)} x`;
for (const [name, run] of [['auto', canvas], ['webgl (forced)', webgl]]) {
  console.log(`  ${name}: the ${run.context} presenter, ${run.perSecond.toFixed(1)} pictures a ` +
              `second; main thread ${ms(run.task)} ms a picture (${ratio(run.task)} native; goal: ` +
              `at most 1.5 x), of it script ${ms(run.script)} (${ratio(run.script)}), the picture ` +
              `${ms(run.present)} (${ratio(run.present)})` +
              (run.context === '2d' ? `, its expansion ${ms(run.present - run.put)} ` +
               `(${ratio(run.present - run.put)}) and putImageData ${ms(run.put)}` : ''));
}
const first = median(figureTimes), blank = median(blankTimes);
console.log(`First exact picture ${ms(first)} ms after navigation, a blank page loads in ` +
            `${ms(blank)} ms: ${ms(first - blank)} ms more (median of ${repeats}; goal: at most 300)`);
console.log(`The site gzipped: ${gzipped} bytes (${(gzipped / 1024).toFixed(1)} KiB; goal: at ` +
            `most 150 KB): ${files.join(', ')}`);
fs.rmSync(work, {recursive: true, force: true});
