// The base map that needs no server: land, coastlines and country borders
// of Natural Earth (world-atlas), built into the page. It is drawn under the
// tiles, so that the map stays a map when no tiles load. The coarse data
// (1:110m) serves the small scales, the finer (1:50m) the closer ones, and
// around Korea the finest (1:10m, cut to a box at build time) the closest.
import countries110 from 'world-atlas/countries-110m.json';
import countries50 from 'world-atlas/countries-50m.json';
import detail from 'corvane-detail';
import { feature, mesh } from 'topojson-client';
import { clipPolygon, clipPolyline } from 'lineclip';
import Feature from 'ol/Feature.js';
import MultiLineString from 'ol/geom/MultiLineString.js';
import MultiPolygon from 'ol/geom/MultiPolygon.js';
import { fromExtent } from 'ol/geom/Polygon.js';
import LayerGroup from 'ol/layer/Group.js';
import VectorLayer from 'ol/layer/Vector.js';
import VectorSource from 'ol/source/Vector.js';
import { Fill, Stroke, Style } from 'ol/style.js';
import { transform } from 'ol/proj.js';
import { NATIONAL_CLIP_BOX, NATIONAL_PROJECTION, POSITION_PROJECTION } from './projections.js';

export const LAND_COLOUR = '#fcf8e3';
export const SEA_COLOUR = '#c6dcec';
const COAST_COLOUR = '#8aa8bd';
const BORDER_COLOUR = '#b49a8c';
export const NATURAL_EARTH = 'Made with Natural Earth';

const landStyle = new Style({
  fill: new Fill({ color: LAND_COLOUR }),
  stroke: new Stroke({ color: COAST_COLOUR, width: 1 }),
});
const seaStyle = new Style({ fill: new Fill({ color: SEA_COLOUR }) });
const borderStyle = new Style({ stroke: new Stroke({ color: BORDER_COLOUR, width: 1, lineDash: [4, 3] }) });

// Polygons (as rings of [lon, lat]) cut to the box; rings that vanish are dropped.
function clipPolygons(polygons, box) {
  const out = [];
  for (const rings of polygons) {
    const clipped = rings.map((ring) => clipPolygon(ring, box)).filter((ring) => ring.length >= 3);
    if (clipped.length > 0) out.push(clipped);
  }
  return out;
}

function clipLines(lines, box) {
  const out = [];
  for (const line of lines) clipPolyline(line, box, out);
  return out.filter((line) => line.length >= 2);
}

// Makes the longitudes of a line continuous where it crosses the 180th
// meridian (a jump from 180 to -180 would otherwise draw a band round the
// world); `splitAtAntimeridian` then cuts it into parts within -180 to 180.
// Rings reaching the poles (Antarctica) run along the meridian on purpose
// and stay as they are.
function unwrap(points) {
  if (points.some(([, lat]) => Math.abs(lat) > 85)) return points;
  const out = [];
  let previous = null;
  for (const [lon, lat] of points) {
    let x = lon;
    if (previous !== null) {
      while (x - previous > 180) x -= 360;
      while (x - previous < -180) x += 360;
    }
    out.push([x, lat]);
    previous = x;
  }
  return out;
}

const WORLD_BOX = [-180, -90, 180, 90];
const SHIFTS = [0, -360, 360];
const shifted = (points, by) => (by === 0 ? points : points.map(([lon, lat]) => [lon + by, lat]));
const crosses = (points) => points.some(([lon]) => lon < -180 || lon > 180);

function splitPolygons(polygons) {
  return polygons.flatMap((rings) => {
    if (!rings.some(crosses)) return [rings];
    return SHIFTS.map((by) => clipPolygons([rings.map((ring) => shifted(ring, by))], WORLD_BOX)).flat();
  });
}

function splitLines(lines) {
  return lines.flatMap((line) => (crosses(line)
    ? SHIFTS.flatMap((by) => clipLines([shifted(line, by)], WORLD_BOX)) : [line]));
}

function asPolygons(geometry) {
  if (!geometry) return [];
  return geometry.type === 'Polygon' ? [geometry.coordinates] : geometry.coordinates;
}

// The land and the borders of one topology as features in `projection`.
function features(topology, projection) {
  const national = projection === NATIONAL_PROJECTION;
  let polygons = splitPolygons(feature(topology, topology.objects.land).features
    .flatMap((f) => asPolygons(f.geometry)).map((rings) => rings.map(unwrap)));
  let lines = splitLines(mesh(topology, topology.objects.countries, (a, b) => a !== b).coordinates.map(unwrap));
  if (national) {
    polygons = clipPolygons(polygons, NATIONAL_CLIP_BOX);
    lines = clipLines(lines, NATIONAL_CLIP_BOX);
  }
  const project = (point) => transform(point, POSITION_PROJECTION, projection);
  const land = new Feature(new MultiPolygon(polygons.map((rings) => rings.map((ring) => ring.map(project)))));
  land.setStyle(landStyle);
  const borders = new Feature(new MultiLineString(lines.map((line) => line.map(project))));
  borders.setStyle(borderStyle);
  return [land, borders];
}

// The close-zoom data as features in `projection`: the box as sea, which
// hides the coarser data under it, then the land and the borders.
function detailFeatures(projection) {
  const project = (point) => transform(point, POSITION_PROJECTION, projection);
  const sea = new Feature(fromExtent(detail.box));
  sea.getGeometry().applyTransform((input, output, stride) => {
    const n = input.length;
    for (let i = 0; i < n; i += stride) {
      const [x, y] = project([input[i], input[i + 1]]);
      output[i] = x;
      output[i + 1] = y;
    }
    return output;
  });
  sea.setStyle(seaStyle);
  const land = new Feature(new MultiPolygon(detail.land.map((rings) => rings.map((ring) => ring.map(project)))));
  land.setStyle(landStyle);
  const borders = new Feature(new MultiLineString(detail.borders.map((line) => line.map(project))));
  borders.setStyle(borderStyle);
  return [sea, land, borders];
}

// Resolutions (map units per pixel) above which the coarse data is drawn,
// and below which the close-zoom data is.
const COARSE_ABOVE = { [NATIONAL_PROJECTION]: 2500, 'EPSG:3857': 5000 };
const DETAIL_BELOW = { [NATIONAL_PROJECTION]: 500, 'EPSG:3857': 1300 };

// The offline base map for a view in `projection`: one group of layers, of
// which the 1:110m or the 1:50m one is drawn, and close up the 1:10m box over it.
export function createOfflineLayer(projection) {
  const switchAt = COARSE_ABOVE[projection] ?? 5000;
  const layer = (list, limits) => new VectorLayer({
    source: new VectorSource({ features: list, attributions: NATURAL_EARTH, wrapX: false }),
    ...limits,
  });
  return new LayerGroup({
    zIndex: 0,
    layers: [
      layer(features(countries110, projection), { minResolution: switchAt }),
      layer(features(countries50, projection), { maxResolution: switchAt }),
      layer(detailFeatures(projection), { maxResolution: DETAIL_BELOW[projection] ?? 1300, zIndex: 1 }),
    ],
  });
}
