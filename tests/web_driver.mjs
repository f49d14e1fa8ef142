// The web page as the C++ tests drive it (web_edition_test.cpp): one page
// in headless Chromium, served from GREETING_WEB_DIR with the pictures of
// a folder. It reads one request a line on its standard input and answers
// "ok N" and N lines (or "error" and one), in turn:
//   start STOPTICKS FAILTIMER THROWTICK FOLDER   the probe page, pictures from FOLDER/images
//   trace                              the probe's trace, a line each
//   screenshot PATH                    the page as a PPM at PATH
//   box                                open (1 or 0), caption, text (line breaks as \n)
//   dismiss                            the box's OK button, clicked
//   stop                               browser and server closed; the driver ends
import { createInterface } from 'node:readline';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pageFiles, pageTrace, startBrowser, startServer } from './web_support.mjs';

const folder = process.env.GREETING_WEB_DIR;
let server = null, browser = null;

const answer = lines => process.stdout.write(`ok ${lines.length}\n${lines.map(line => `${line}\n`).join('')}`);

async function start(stopTicks, failTimer, throwTick, pictures) {
  const images = Object.fromEntries([1, 2, 3, 4, 5, 6].map(face => {
    const file = join(pictures, 'images', `${face}.bmp`);
    return [`/images/${face}.bmp`, existsSync(file) ? readFileSync(file) : null];
  }));
  server = await startServer(pageFiles(folder, images));
  browser = await startBrowser();
  await browser.open(`${server.origin}/greeting-probe.html?GREETING_PROBE_TRACE=/trace` +
                     `&GREETING_PROBE_STOP_TICKS=${stopTicks}&GREETING_PROBE_FAIL_TIMER=${failTimer}` +
                     `&GREETING_PROBE_THROW_TICK=${throwTick}`);
  return [server.origin];
}

const requests = {
  start: ([stopTicks, failTimer, throwTick, ...pictures]) => start(stopTicks, failTimer, throwTick, pictures.join(' ')),
  trace: () => pageTrace(browser),
  screenshot: async ([path]) => {
    const { data } = await browser.page('Page.captureScreenshot', { format: 'png' });
    execFileSync('convert', ['png:-', `ppm:${path}`], { input: Buffer.from(data, 'base64') });
    return [];
  },
  box: async () => {
    const box = await browser.evaluate(`(() => {
      const d = document.getElementById('message');
      return d ? [d.open ? '1' : '0', d.querySelector('.caption').textContent, d.querySelector('.text').textContent] : ['0', '', ''];
    })()`);
    return box.map(text => text.replaceAll('\n', '\\n'));
  },
  dismiss: async () => {
    await browser.evaluate(`document.querySelector('#message button').click()`);
    return [];
  },
  stop: async () => {
    if (browser)
      await browser.close();
    if (server)
      await server.close();
    browser = server = null;
    return [];
  },
};

const lines = createInterface({ input: process.stdin });
for await (const line of lines) {
  const [name, ...words] = line.split(' ');
  try {
    answer(await requests[name](words));
  } catch (error) {
    process.stdout.write(`error\n${String(error.message).replaceAll('\n', ' ')}\n`);
  }
  if (name === 'stop')
    break;
}
await requests.stop();
