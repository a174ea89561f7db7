// What the web benches share: the game's own server on a free port, and Debian's chromium with the
// software WebGL the tests use, in a fresh profile that close() removes again.
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require(path.join(process.env.PF_NODE_MODULES || '', 'puppeteer-core'));

const root = path.join(__dirname, '..');

// Serves `site` with webapp/serve.mjs (extra flags such as --plain or --log FILE after it);
// resolves to { server, url } once the server says where it listens.
function startServer(site, extra = []) {
  const server = spawn('node', [path.join(root, 'webapp/serve.mjs'), site, '--port', '0', ...extra]);
  return new Promise((resolve) => server.stdout.on('data', (d) => {
    const m = /serving (\S+)/.exec(String(d));
    if (m) resolve({ server, url: m[1] });
  }));
}

// A headless chromium on SwiftShader; close() ends it and removes its profile.
async function launchChromium() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'partforge-bench-'));
  const args = ['--headless=new', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--no-first-run', '--disable-sync',
    `--user-data-dir=${profile}`];
  if (process.geteuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.PF_CHROMIUM || '/usr/bin/chromium', args, ignoreDefaultArgs: ['--headless'],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

module.exports = { root, startServer, launchChromium };
