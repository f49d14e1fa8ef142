// The audits people run on pages, on both pages as built and served:
// Lighthouse's accessibility, best practices and SEO, on the tests'
// Chromium. Every audit of those three categories that counts must pass;
// one that does not is named with what it found.
//
//   node --experimental-websocket --test tests/audits/lighthouse_test.mjs   (GREETING_WEB_DIR: the built pages)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import lighthouse from 'lighthouse';
import { pageFiles, startBrowser, startServer } from '../web_support.mjs';

const folder = process.env.GREETING_WEB_DIR;
assert.ok(folder, 'GREETING_WEB_DIR names the built page folder');
const categories = ['accessibility', 'best-practices', 'seo'];

for (const page of ['greeting.html', 'make.html'])
  test(`${page}: Lighthouse's accessibility, best practices and SEO all pass`, async t => {
    const server = await startServer(pageFiles(folder));
    const browser = await startBrowser();
    t.after(async () => { await browser.close(); await server.close(); });
    // As a phone opens it (Lighthouse's own emulation), in the running browser.
    const result = await lighthouse(`${server.origin}/${page}`, { port: browser.port, onlyCategories: categories,
                                                                  logLevel: 'error', output: 'json' });
    const { lhr } = result;
    const failed = [];
    for (const name of categories)
      for (const { id, weight } of lhr.categories[name].auditRefs) {
        const audit = lhr.audits[id];
        if (weight > 0 && audit.score !== null && audit.score < 1)
          failed.push(`${name}: ${id} (${audit.title}) ${JSON.stringify(audit.details?.items?.slice(0, 3) ?? '')}`);
      }
    assert.deepEqual(failed, [], 'audits that do not pass');
    for (const name of categories)
      assert.equal(lhr.categories[name].score, 1, name);
  });
