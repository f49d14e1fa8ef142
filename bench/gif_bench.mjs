// greeting-record's GIF against gifski's (its npm package's Debian binary,
// at its default settings, 20 frames a second), from the same 120 frames of
// one turn: the file's bytes, and its PSNR against the exact frames
// (greeting-record's stills, every frame), on the default pictures and on
// six photo-like ones (ImageMagick's plasma).
//
//   node bench/gif_bench.mjs BUILD_FOLDER
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { decodedFrame, greetingFrame, psnr } from '../tests/web_support.mjs';

const build = resolve(process.argv[2] || 'build');
const here = dirname(fileURLToPath(import.meta.url));
const gifski = join(here, 'peers/node_modules/gifski/bin/debian/gifski');
const scratch = mkdtempSync(join(tmpdir(), 'greeting-gif-bench-'));
process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));
const ticks = 120;

function photoLike(folder) {
  mkdirSync(join(folder, 'images'), { recursive: true });
  const photos = [1, 2, 3, 4, 5, 6].map(n => {
    const file = join(folder, `plasma${n}.png`);
    execFileSync('convert', ['-seed', String(n), '-size', '512x512', 'plasma:fractal', '-blur', '0x1', file]);
    return file;
  });
  execFileSync(join(build, 'greeting-pictures'), [...photos, '--into', folder], { stdio: 'ignore' });
  return folder;
}

for (const [what, folder] of [['the default pictures', join(build, 'greeting-folder')], ['six photo-like pictures', photoLike(join(scratch, 'photos'))]]) {
  const stills = join(scratch, what.replace(/ /g, '-'));
  mkdirSync(stills);
  const names = Array.from({ length: ticks }, (_, tick) => join(stills, `frame${String(tick).padStart(3, '0')}.png`));
  const exact = Buffer.concat(names.map((name, tick) => greetingFrame(join(build, 'greeting-record'), folder, tick, name)));
  const ours = join(stills, 'ours.gif'), theirs = join(stills, 'gifski.gif');
  let started = performance.now();
  execFileSync(join(build, 'greeting-record'), [ours], { cwd: folder, stdio: 'ignore' });
  const ourTime = performance.now() - started;
  started = performance.now();
  execFileSync(gifski, ['--fps', '20', '-o', theirs, ...names], { stdio: 'ignore' });
  const theirTime = performance.now() - started;
  for (const [who, file, took] of [['greeting-record', ours, ourTime], ['gifski 1.7.1', theirs, theirTime]])
    console.log(`${what}, ${who}: ${(statSync(file).size / 1024).toFixed(0)} KiB, ` +
                `${psnr(Buffer.concat(names.map((_, n) => decodedFrame(file, n))), exact).toFixed(2)} dB PSNR, ` +
                `${took.toFixed(0)} ms${who === 'gifski 1.7.1' ? ' (from the PNGs)' : ' (rendering included)'}`);
}
