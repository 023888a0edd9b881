// Build-time part of the offline base map: Natural Earth's finest land
// (1:10m) and country borders, cut to a box around Korea, for the page to
// draw at close zoom. The whole 1:10m world would make the page several
// megabytes; the box keeps it to about 200 KB.
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

// Longitude/latitude box: the Korean peninsula with the neighbouring coasts.
export const DETAIL_BOX = [118, 30, 136, 44];

export async function detailData(nodeModules) {
  const require = createRequire(join(nodeModules, 'noop.js'));
  const { feature, mesh } = require('topojson-client');
  const { clipPolygon, clipPolyline } = await import(pathToFileURL(join(nodeModules, 'lineclip', 'index.js')).href);
  const read = async (name) => JSON.parse(await readFile(join(nodeModules, 'world-atlas', name), 'utf8'));
  // About 10 m: finer than the data itself.
  const round = ([lon, lat]) => [Math.round(lon * 1e4) / 1e4, Math.round(lat * 1e4) / 1e4];

  const land = await read('land-10m.json');
  const polygons = [];
  for (const { geometry } of feature(land, land.objects.land).features) {
    const parts = geometry.type === 'Polygon' ? [geometry.coordinates] : geometry.coordinates;
    for (const rings of parts) {
      const clipped = rings.map((ring) => clipPolygon(ring, DETAIL_BOX).map(round)).filter((r) => r.length >= 3);
      if (clipped.length > 0) polygons.push(clipped);
    }
  }
  const countries = await read('countries-10m.json');
  const borders = [];
  for (const line of mesh(countries, countries.objects.countries, (a, b) => a !== b).coordinates) {
    clipPolyline(line, DETAIL_BOX, borders);
  }
  return { box: DETAIL_BOX, land: polygons, borders: borders.map((line) => line.map(round)) };
}
