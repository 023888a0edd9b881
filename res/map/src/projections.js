// The coordinate systems of the page: WGS84 for the positions the host
// gives, the Korean TM (EPSG:5179) in which the national map is drawn, and
// Web Mercator (EPSG:3857) for the world map.
import proj4 from 'proj4';
import { register } from 'ol/proj/proj4.js';
import { get as getProjection } from 'ol/proj.js';

export const NATIONAL_PROJECTION = 'EPSG:5179';
export const WORLD_PROJECTION = 'EPSG:3857';
export const POSITION_PROJECTION = 'WGS84';

// The national grid: (minimum easting, minimum northing, maximum easting,
// maximum northing).
export const NATIONAL_EXTENT = [-200000, 977075.0126167308, 2843715.5189921437, 4000000];

// A longitude/latitude box around everything the national grid can show,
// with room to spare: the offline base map is cut to it before it is
// projected (the transverse Mercator breaks down far from its meridian).
export const NATIONAL_CLIP_BOX = [95, 10, 170, 65];

proj4.defs(POSITION_PROJECTION, '+proj=longlat +ellps=WGS84 +datum=WGS84 +no_defs');
proj4.defs(NATIONAL_PROJECTION,
  '+proj=tmerc +lat_0=38 +lon_0=127.5 +k=0.9996 +x_0=1000000 +y_0=2000000 ' +
  '+ellps=GRS80 +towgs84=0,0,0,0,0,0,0 +units=m +no_defs');
register(proj4);
getProjection(NATIONAL_PROJECTION).setExtent(NATIONAL_EXTENT);

export function insideBox([minX, minY, maxX, maxY], lon, lat) {
  return lon >= minX && lon <= maxX && lat >= minY && lat <= maxY;
}
