// The map page: the offline base map with tiles over it, the mountpoint
// markers, and the functions the host application calls. res/map/HOST.md
// describes the page's contract with the host in both directions.
//
// Query parameters of the page address: baseMap (0 national WMTS, 1 XYZ
// tiles on the national map, 2 XYZ tiles on the world map), tileServer
// (WMTS base URL), tileUrl (XYZ URL template with {z}, {x}, {y}), and zoom,
// lat, lon for the initial view (northing and easting in the map's metres).
import olCss from 'ol/ol.css' with { type: 'text' };
import Map from 'ol/Map.js';
import View from 'ol/View.js';
import { defaults as defaultControls } from 'ol/control/defaults.js';
import { defaults as defaultInteractions } from 'ol/interaction/defaults.js';
import { containsCoordinate } from 'ol/extent.js';
import { getTransform, transform } from 'ol/proj.js';
import {
  NATIONAL_CLIP_BOX, NATIONAL_EXTENT, NATIONAL_PROJECTION, POSITION_PROJECTION, WORLD_PROJECTION,
  insideBox,
} from './projections.js';
import { RESOLUTIONS, createTileLayer } from './base_layers.js';
import { createOfflineLayer } from './offline_layer.js';
import { MarkGroups } from './marks.js';
import { Positions } from './positions.js';
import { FitAllControl } from './fit_all_control.js';
import { connectHost, reportMark, reportPosition, reportView } from './host.js';
import { guarded } from './guarded.js';

const NATIONAL_START = { zoom: 0, center: [989862.64050019, 1827768.3262193] };
// From the Atlantic to the Pacific, Europe and Korea in one view.
const WORLD_START = { zoom: 2, center: [7000000, 4000000] };
const WORLD_MAX_ZOOM = 19;
const WORLD_MAX_LATITUDE = 85;

function pageOptions() {
  const query = new URLSearchParams(window.location.search);
  const number = (name, fallback) => {
    const value = query.has(name) ? Number(query.get(name)) : NaN;
    return Number.isFinite(value) ? value : fallback;
  };
  const baseMap = [0, 1, 2].includes(number('baseMap', 0)) ? number('baseMap', 0) : 0;
  const start = baseMap === 2 ? WORLD_START : NATIONAL_START;
  return {
    baseMap,
    tileServer: query.has('tileServer') ? query.get('tileServer') : DEFAULT_TILE_SERVER,
    tileUrl: query.has('tileUrl') ? query.get('tileUrl') : DEFAULT_TILE_URL,
    zoom: number('zoom', start.zoom),
    center: [number('lon', start.center[0]), number('lat', start.center[1])],
  };
}

function createView(world, options) {
  if (world) {
    return new View({
      projection: WORLD_PROJECTION, center: options.center, zoom: options.zoom,
      maxZoom: WORLD_MAX_ZOOM, constrainResolution: true,
    });
  }
  return new View({
    projection: NATIONAL_PROJECTION, center: options.center, resolutions: RESOLUTIONS,
    zoom: options.zoom, constrainResolution: true,
  });
}

// The map coordinate of a WGS84 position, or null when the map cannot show it.
function positionToMap(world) {
  const project = getTransform(POSITION_PROJECTION, world ? WORLD_PROJECTION : NATIONAL_PROJECTION);
  if (world) {
    return (lat, lon) => (Math.abs(lat) <= WORLD_MAX_LATITUDE && Math.abs(lon) <= 180 ? project([lon, lat]) : null);
  }
  return (lat, lon) => {
    if (!insideBox(NATIONAL_CLIP_BOX, lon, lat)) return null;
    const coordinate = project([lon, lat]);
    return containsCoordinate(NATIONAL_EXTENT, coordinate) ? coordinate : null;
  };
}

function startPage() {
  const style = document.createElement('style');
  style.textContent = olCss;
  document.head.appendChild(style);

  const options = pageOptions();
  const world = options.baseMap === 2;
  const view = createView(world, options);
  const projection = view.getProjection();
  const tileLayer = createTileLayer(options);
  const map = new Map({
    target: 'map',
    layers: [createOfflineLayer(projection.getCode()), ...(tileLayer ? [tileLayer] : [])],
    view,
    controls: defaultControls({ zoom: false, rotate: false, attribution: true }),
    interactions: defaultInteractions({ altShiftDragRotate: false, pinchRotate: false }),
  });

  const tellView = () => {
    const center = view.getCenter();
    const zoom = view.getZoom();
    if (!center || !Number.isFinite(zoom)) return;
    reportView(Math.round(zoom), Math.floor(center[1]), Math.floor(center[0]));
  };
  const toMap = positionToMap(world);
  const marks = new MarkGroups(map, toMap, (name, typ) => reportMark(name, typ));
  const positions = new Positions(map, toMap);
  map.addControl(new FitAllControl(() => marks.extent()));

  map.on('click', guarded((event) => {
    marks.closePopup();
    marks.openAt(event.pixel);
    tellView();
  }));
  // A zoom ends with a move end as well.
  map.on('moveend', guarded(tellView));
  // A right click reports the position under the mouse.
  map.getViewport().addEventListener('contextmenu', guarded((event) => {
    event.preventDefault();
    const [lon, lat] = transform(map.getEventCoordinate(event), projection, POSITION_PROJECTION);
    if (!Number.isFinite(lat) || !Number.isFinite(lon)) return;
    reportPosition(lat, ((lon + 540) % 360) - 180);
  }));

  window.ClearMarks = guarded(() => marks.clear());
  window.AddMark = guarded((lat, lon, key, msg, typ) => {
    marks.add(Number(lat), Number(lon), String(key), Number(typ) | 0);
  });
  window.UpdateMark = guarded((key, checked) => marks.update(String(key), Boolean(Number(checked))));
  window.EnableMark = guarded((enabled) => {
    marks.clicksEnabled = Boolean(Number(enabled));
  });
  window.MoveMap = guarded((zoom, latitude, longitude) => {
    const center = [Number(longitude), Number(latitude)];
    if (!Number.isFinite(Number(zoom)) || !center.every(Number.isFinite)) {
      throw new Error('MoveMap: not a position');
    }
    view.setCenter(center);
    view.setZoom(Number(zoom));
    // Reported at once: a view that does not change ends no move.
    tellView();
  });
  window.SetPosition = guarded((name, lat, lon) => positions.set(String(name), Number(lat), Number(lon)));
  window.ClearPositions = guarded(() => positions.clear());

  connectHost(guarded(tellView));
}

guarded(startPage)();
