// The offline base map, the world map, clusters of many markers, the
// "전체 보기" control and positions picked on the map.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  LAND_COLOUR, NO_TILES, SEA_COLOUR, WORLD_RESOLUTION_0, closeBrowser, openPage, toMap, toWorld,
} from './page_harness.mjs';

after(closeBrowser);

const sameColour = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 3);

// Land and sea at three scales, without any tile server: the national map
// around Korea and East Asia, the world map at its smallest zoom.
const baseMapCases = [
  { name: 'Korea', baseMap: 0, zoom: 6, toXY: toMap, land: [36.6, 127.9], sea: [36.0, 125.8] },
  { name: 'East Asia', baseMap: 0, zoom: 0, toXY: toMap, land: [42.0, 123.0], sea: [38.5, 133.5] },
  { name: 'world', baseMap: 2, zoom: 1, toXY: toWorld, land: [60.0, 100.0], sea: [0.0, -140.0] },
];
test('without tiles the offline base map shows land and sea in their colours', async () => {
  for (const c of baseMapCases) {
    const p = await openPage({ query: () => ({ ...NO_TILES, baseMap: c.baseMap }) });
    try {
      for (const [where, colour] of [[c.land, LAND_COLOUR], [c.sea, SEA_COLOUR]]) {
        const [x, y] = c.toXY(...where);
        await p.call('MoveMap', c.zoom, y, x);
        const seen = await p.eventually(() => p.pixelAt(p.width / 2, p.height / 2), (v) => sameColour(v, colour));
        assert.ok(sameColour(seen, colour), `${c.name} ${where}: ${seen} is not ${colour}`);
      }
      const attribution = await p.page.$eval('.ol-attribution', (e) => e.textContent);
      assert.match(attribution, /Natural Earth/);
      assert.deepEqual(p.dialogs, []);
    } finally {
      await p.close();
    }
  }
});

// The pixel of a world map position in the view reported by the last UpdateMap.
function worldPixel(p, [zoom, northing, easting], lat, lon) {
  const [x, y] = toWorld(lat, lon);
  const resolution = WORLD_RESOLUTION_0 / 2 ** zoom;
  return [Math.round(p.width / 2 + (x - easting) / resolution), Math.round(p.height / 2 - (y - northing) / resolution)];
}

test('on the world map "전체 보기" shows markers in Europe and in Korea', async () => {
  const p = await openPage({ query: () => ({ ...NO_TILES, baseMap: 2 }) });
  try {
    await p.call('MoveMap', 12, ...toWorld(37.5, 127.0).reverse());
    await p.call('AddMark', 48.1, 11.6, 'MUNICH', '', 4);
    await p.call('AddMark', 37.5, 127.0, 'SEOUL', '', 2);
    await p.settle();
    const before = (await p.hostCalls()).length;
    await p.page.click('text=전체 보기');
    const calls = await p.eventually(p.hostCalls, (c) => c.length > before);
    const view = calls.at(-1).slice(1);
    assert.equal(calls.at(-1)[0], 'UpdateMap');
    for (const [lat, lon, typ] of [[48.1, 11.6, 4], [37.5, 127.0, 2]]) {
      const [x, y] = worldPixel(p, view, lat, lon);
      assert.equal(await p.markEventually(x, y, typ), typ, `${lat}, ${lon} at ${x}, ${y} in ${view}`);
    }
  } finally {
    await p.close();
  }
});

test('10 000 markers are added fast, clustered, and a cluster click lists its members', async () => {
  const p = await openPage({ query: () => ({ ...NO_TILES }) });
  try {
    // A grid over Korea, one group each, and three groups at one place.
    // The best of five rounds, so that other work on the machine counts less.
    const elapsed = await p.page.evaluate(async () => {
      let best = Infinity;
      for (let round = 0; round < 5; ++round) {
        const start = performance.now();
        window.ClearMarks();
        for (let i = 0; i < 10000; ++i) {
          window.AddMark(34 + (i % 100) * 0.04, 126 + Math.floor(i / 100) * 0.03, `G${i}_RTCM`, '', 2);
        }
        // The markers go on the map in a task of their own after the calls.
        best = Math.min(best, await new Promise((resolve) => setTimeout(() => resolve(performance.now() - start), 0)));
      }
      return best;
    });
    assert.ok(elapsed < 1000, `10 000 AddMark calls took ${elapsed} ms`);
    console.log(`# Chromium: 10 000 AddMark calls and their flush: ${elapsed.toFixed(0)} ms`);
    for (const name of ['SAME1', 'SAME2_A', 'SAME2_B', 'SAME3']) await p.call('AddMark', 33.0, 124.0, name, '', 0);
    const [x, y] = toMap(33.0, 124.0);
    await p.call('MoveMap', 3, y, x);
    await p.settle();
    // The cluster's count is drawn where they are; a click lists them all.
    await p.eventually(async () => {
      await p.page.mouse.click(p.width / 2, p.height / 2);
      return p.page.$$('.mark-line');
    }, (lines) => lines.length > 0);
    assert.deepEqual(await p.page.$$eval('.mark-line', (l) => l.map((e) => e.textContent)),
      ['SAME1', 'SAME2_A', 'SAME2_B', 'SAME3']);
    // A cluster of separate places zooms in on a click.
    await p.call('MoveMap', 0, ...toMap(36.0, 127.5).reverse());
    await p.settle();
    const zoomBefore = (await p.hostCalls()).at(-1)[1];
    await p.page.mouse.click(p.width / 2, p.height / 2);
    const after = await p.eventually(p.hostCalls, (c) => c.at(-1)[1] > zoomBefore);
    assert.ok(after.at(-1)[1] > zoomBefore, `zoom ${after.at(-1)[1]}`);
    assert.deepEqual(p.dialogs, []);
  } finally {
    await p.close();
  }
});

const hostileNames = [
  "x');window.injected=1;//",
  '<img src=x onerror="window.injected=1">',
  '</div><script>window.injected=1</script>',
  '"><svg onload="window.injected=1">',
];
test('hostile names stay text in a cluster pop-up', async () => {
  const p = await openPage({ query: () => ({ ...NO_TILES }) });
  try {
    for (const name of hostileNames) await p.call('AddMark', 33.0, 124.0, name, '', 2);
    await p.call('MoveMap', 13, ...toMap(33.0, 124.0).reverse());
    await p.eventually(async () => {
      await p.page.mouse.click(p.width / 2, p.height / 2);
      return p.page.$$('.mark-line');
    }, (lines) => lines.length > 0);
    const lines = await p.page.$$eval('.mark-line', (l) =>
      l.map((e) => [e.id, e.textContent, e.querySelectorAll('*').length]));
    assert.deepEqual(lines, hostileNames.map((n) => [`${n}_select`, n, 1]));
    await p.page.click('.mark-line >> nth=2');
    await p.settle();
    assert.equal(await p.page.evaluate(() => String(window.injected)), 'undefined');
    assert.deepEqual((await p.hostCalls()).filter((c) => c[0] === 'UpdateMark'),
      [['UpdateMark', hostileNames[2], 3]]);
  } finally {
    await p.close();
  }
});

test('a right click reports its position; set positions are drawn', async () => {
  const p = await openPage({ query: () => ({ ...NO_TILES }) });
  try {
    await p.call('MoveMap', 6, ...toMap(37.5, 127.0).reverse());
    await p.settle();
    await p.page.mouse.click(p.width / 2, p.height / 2, { button: 'right' });
    const calls = await p.eventually(p.hostCalls, (c) => c.some((x) => x[0] === 'UpdatePosition'));
    const [, lat, lon] = calls.find((x) => x[0] === 'UpdatePosition');
    assert.ok(Math.abs(lat - 37.5) < 0.001 && Math.abs(lon - 127.0) < 0.001, `${lat}, ${lon}`);
    await p.call('SetPosition', 'VRS', 37.5, 127.0);
    const magenta = [0xd8, 0x1b, 0x60];
    assert.ok(sameColour(await p.pixelEventually(p.width / 2, p.height / 2, magenta), magenta));
    await p.call('ClearPositions');
    assert.ok(sameColour(await p.pixelEventually(p.width / 2, p.height / 2, LAND_COLOUR), LAND_COLOUR));
  } finally {
    await p.close();
  }
});
