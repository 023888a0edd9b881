// The tiles of the base map: the national base map as WMTS tiles in
// EPSG:5179, or XYZ tiles (Web Mercator), reprojected by the library onto
// the national map or drawn as they are on the world map.
import TileLayer from 'ol/layer/Tile.js';
import WMTS from 'ol/source/WMTS.js';
import XYZ from 'ol/source/XYZ.js';
import WMTSTileGrid from 'ol/tilegrid/WMTS.js';
import { NATIONAL_EXTENT, NATIONAL_PROJECTION } from './projections.js';

// Metres per pixel of the zoom levels 0 to 13 (tile matrices "6" to "19").
export const RESOLUTIONS = Array.from({ length: 14 }, (_, i) => 1954.5973888747778 / 2 ** i);
export const MATRIX_IDS = RESOLUTIONS.map((_, i) => String(i + 6));

// A tile address is used only when it is an absolute http or https URL.
function webUrl(text) {
  if (typeof text !== 'string' || text === '') return null;
  try {
    const url = new URL(text);
    return url.protocol === 'http:' || url.protocol === 'https:' ? text : null;
  } catch {
    return null;
  }
}

function nationalLayer(tileServer) {
  const url = webUrl(tileServer);
  if (!url) return null;
  return new TileLayer({
    zIndex: 1,
    source: new WMTS({
      url,
      layer: 'NGII_EMAP',
      matrixSet: 'nativeTileMatrixSet',
      format: 'image/png',
      style: '_null',
      requestEncoding: 'KVP',
      projection: NATIONAL_PROJECTION,
      wrapX: false,
      attributions: '© 국토지리정보원',
      tileGrid: new WMTSTileGrid({
        origin: [NATIONAL_EXTENT[0], NATIONAL_EXTENT[3]],
        extent: NATIONAL_EXTENT,
        resolutions: RESOLUTIONS,
        matrixIds: MATRIX_IDS,
        tileSize: 256,
      }),
    }),
  });
}

function xyzLayer(tileUrl) {
  const url = webUrl(tileUrl);
  if (!url) return null;
  return new TileLayer({
    zIndex: 1,
    source: new XYZ({ url, attributions: '© OpenStreetMap contributors' }),
  });
}

// options: { baseMap: 0 national WMTS, 1 XYZ on the national map, 2 XYZ on
// the world map; tileServer; tileUrl }. Null when the chosen tiles have no
// usable address: the offline base map then stands alone.
export function createTileLayer(options) {
  return options.baseMap === 0 ? nationalLayer(options.tileServer) : xyzLayer(options.tileUrl);
}
