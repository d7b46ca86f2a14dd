// What the page's tests and its bench share: the static server, the browsers, and the canvas read
// back and matched against the snapshot tool's picture of the figure.
import {execFileSync, spawn} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {decodePng} from './png.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
// Deadlines stretch on slow machines: E2E_DEADLINE_SCALE=3 triples them.
export const scale = Number(process.env.E2E_DEADLINE_SCALE || 1);

export function tool(name) {
  try {
    return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
  } catch {
    return null;
  }
}

export async function loadPuppeteer(skip) {
  try {
    return (await import('puppeteer-core')).default;
  } catch {
    return skip('no puppeteer-core (scripts/test installs it: npm ci in tests/web)');
  }
}

// python3's static server for directory, on a port of its own; it prints the port it took.
export async function serve(directory) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1',
                                   '--directory', directory], {stdio: ['ignore', 'pipe', 'pipe']});
  // However the script ends (a failure exits at once), the server goes with it.
  process.on('exit', () => server.kill());
  const port = await new Promise((done, refuse) => {
    let seen = '';
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const found = /port (\d+)/.exec(seen);
      if (found) done(Number(found[1]));
    });
    server.on('exit', (code) => refuse(new Error(`http.server ended with ${code}`)));
    setTimeout(() => refuse(new Error('http.server printed no port')), 10000 * scale).unref();
  });
  return {server, url: `http://127.0.0.1:${port}/`};
}

export async function launchChromium(puppeteer, skip) {
  const executablePath = process.env.CHROMIUM || '/usr/bin/chromium';
  if (!fs.existsSync(executablePath)) skip(`no Chromium at ${executablePath}`);
  // As root the browser's sandbox cannot start; as anyone else it stays on.
  const args = ['--hide-scrollbars', '--enable-unsafe-swiftshader'];
  if (process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({executablePath, headless: true, args, protocolTimeout: 120000 * scale});
}

export async function launchFirefox(puppeteer, skip, work) {
  const executablePath = process.env.FIREFOX || '/usr/bin/firefox-esr';
  if (!fs.existsSync(executablePath)) skip(`no Firefox at ${executablePath}`);
  const home = path.join(work, 'firefox-home');
  fs.mkdirSync(home, {recursive: true});
  return puppeteer.launch({browser: 'firefox', executablePath, headless: true,
                           env: {...process.env, HOME: home}, protocolTimeout: 120000 * scale});
}

// The canvas's backing store as the page holds it, with the time of the picture it shows.
export async function readCanvas(page) {
  const seen = await page.evaluate(() => {
    const canvas = document.getElementById('client');
    return {png: canvas.toDataURL('image/png'), time: Module.pictureTime, pictures: Module.pictures,
            width: canvas.width, height: canvas.height, context: canvas.dataset.context};
  });
  const picture = decodePng(Buffer.from(seen.png.split(',')[1], 'base64'));
  return {...seen, picture};
}

// match(picture, name): which turn of the ring the picture shows, matched pel for pel against the
// snapshot tool's picture of the figure at its size ({k}); {k: null, why} otherwise. The ring's
// colours and the tool's pictures are kept in work.
export function figureMatcher(snapshot, work) {
  const ring = path.join(work, 'ring.rgb');
  if (!fs.existsSync(ring)) {
    execFileSync(snapshot, ['--size', '48x48', '--gif', path.join(work, 'ring.gif')],
                 {timeout: 120000 * scale});
    execFileSync('convert', [path.join(work, 'ring.gif'), '-coalesce', '-depth', '8', `rgb:${ring}`]);
  }
  return (picture, name) => {
    const file = path.join(work, `${name}.rgb`);
    fs.writeFileSync(file, picture.rgb);
    const size = `${picture.width}x${picture.height}`;
    try {
      const out = execFileSync('python3', [
        path.join(here, '..', 'e2e', 'figure_match.py'), 'match', '--snapshot', snapshot, '--work',
        work, '--ring', ring, '--ring-size', '48x48', '--size', size, '--image', file,
        '--image-size', size, '--rect', '0,0'], {timeout: 300000 * scale});
      return {k: Number(out.toString().trim())};
    } catch (error) {
      return {k: null, why: `${error.stdout || ''}${error.stderr || ''}`.trim()};
    }
  };
}
