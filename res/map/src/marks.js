// The mountpoint markers: one marker per group of mountpoints, groups that
// would overlap drawn as one cluster showing their count, and the pop-up
// list in which mountpoints are ticked.
//
// AddMark comes once per mountpoint, thousands of times in a row: the new
// markers are put on the map together, once the burst of calls is over.
import Feature from 'ol/Feature.js';
import Overlay from 'ol/Overlay.js';
import Point from 'ol/geom/Point.js';
import VectorLayer from 'ol/layer/Vector.js';
import Cluster from 'ol/source/Cluster.js';
import VectorSource from 'ol/source/Vector.js';
import { Circle, Fill, Icon, Stroke, Style, Text } from 'ol/style.js';
import { createEmpty, extend, getHeight, getWidth, isEmpty } from 'ol/extent.js';
import { guarded } from './guarded.js';

const TICKED = 1;
const CLUSTER_DISTANCE = 36;  // pixels between cluster centres

// ABCD_1, ABCD-2 and ABCD all belong to group ABCD: the part before the first
// "_", else the part before the first "-", else the whole name.
export function groupName(name) {
  for (const separator of ['_', '-']) {
    const at = name.indexOf(separator);
    if (at >= 0) return name.slice(0, at);
  }
  return name;
}

function imageFile(typ) {
  return `./mark${typ}.png`;
}

const markerStyles = new Map();
function markerStyle(typ) {
  if (!markerStyles.has(typ)) {
    markerStyles.set(typ, new Style({
      image: new Icon({ src: imageFile(typ), width: 21, height: 25, anchor: [0.5, 1] }),
    }));
  }
  return markerStyles.get(typ);
}

const clusterStyles = new Map();
function clusterStyle(count) {
  if (!clusterStyles.has(count)) {
    const radius = count < 10 ? 12 : count < 100 ? 14 : count < 1000 ? 17 : 20;
    clusterStyles.set(count, new Style({
      image: new Circle({
        radius,
        fill: new Fill({ color: 'rgba(41, 98, 176, 0.85)' }),
        stroke: new Stroke({ color: '#ffffff', width: 2 }),
      }),
      text: new Text({
        text: String(count),
        font: 'bold 12px sans-serif',
        fill: new Fill({ color: '#ffffff' }),
      }),
    }));
  }
  return clusterStyles.get(count);
}

// The type whose image a group's marker shows: its first ticked member's,
// or its last member's when none is ticked.
function shownTyp(items) {
  let shown = items[0].typ;
  for (const item of items) {
    shown = item.typ;
    if (item.typ & TICKED) break;
  }
  return shown;
}

export class MarkGroups {
  // toMap(lat, lon) gives the map coordinate of a position, or null when the
  // map cannot show it. onTick(name, typ) is called after the user ticked or
  // unticked a mountpoint in a pop-up; typ carries the new ticked bit.
  constructor(map, toMap, onTick) {
    this.map = map;
    this.toMap = toMap;
    this.onTick = onTick;
    this.groups = new Map();  // group name -> { name, feature, items: [{ name, typ }], shown }
    this.pending = [];        // features not yet on the map
    this.flushTimer = null;
    this.clicksEnabled = true;
    this.popup = null;        // { overlay, groups: Set, lines: Map(name -> line element) }
    this.source = new VectorSource();
    this.cluster = new Cluster({ source: this.source, distance: CLUSTER_DISTANCE });
    this.layer = new VectorLayer({
      source: this.cluster,
      zIndex: 10,
      style: (cluster) => {
        const members = cluster.get('features');
        return members.length === 1 ? markerStyle(members[0].group.shown) : clusterStyle(members.length);
      },
    });
    map.addLayer(this.layer);
  }

  clear() {
    this.closePopup();
    this.pending = [];
    this.source.clear();
    this.groups.clear();
  }

  add(lat, lon, name, typ) {
    if (!Number.isFinite(lat) || !Number.isFinite(lon) || lat === 0 || lon === 0) return;
    const key = groupName(name);
    const group = this.groups.get(key);
    if (group) {
      group.items.push({ name, typ });
      return;
    }
    const coordinate = this.toMap(lat, lon);
    if (!coordinate) return;
    const feature = new Feature(new Point(coordinate));
    const record = { name: key, feature, items: [{ name, typ }], shown: typ };
    feature.group = record;
    this.groups.set(key, record);
    this.pending.push(feature);
    if (this.flushTimer === null) this.flushTimer = setTimeout(guarded(() => this.flush()), 0);
  }

  // Puts the markers added since the last time on the map, in one go.
  flush() {
    if (this.flushTimer !== null) clearTimeout(this.flushTimer);
    this.flushTimer = null;
    if (this.pending.length === 0) return;
    const features = this.pending;
    this.pending = [];
    this.source.addFeatures(features);
  }

  // Sets or clears the ticked bit of the mountpoint; the group's marker then
  // shows its first ticked member, or its last member when none is ticked.
  update(name, checked) {
    const group = this.groups.get(groupName(name));
    if (!group) return;
    let member = false;
    for (const item of group.items) {
      if (item.name !== name) continue;
      member = true;
      item.typ = checked ? item.typ | TICKED : item.typ & ~TICKED;
      if (this.popup) this.fillLine(this.popup.lines.get(name), item);
    }
    // A name that is not on the map (no position) leaves its group's marker.
    if (!member) return;
    const shown = shownTyp(group.items);
    if (shown !== group.shown) {
      group.shown = shown;
      this.layer.changed();
    }
  }

  // The extent of all markers, or null when there are none.
  extent() {
    this.flush();
    const extent = this.source.getExtent();
    return isEmpty(extent) ? null : extent;
  }

  // A click at the pixel: a group's marker opens its pop-up; a cluster
  // zooms in on its members or, when they cannot be told apart any more,
  // opens one pop-up listing all of them.
  openAt(pixel) {
    this.flush();
    const cluster = this.map.forEachFeatureAtPixel(pixel, (f) => f,
      { layerFilter: (layer) => layer === this.layer });
    if (!cluster) return;
    // The hit is found among the markers drawn last, which may be older
    // than the last ClearMarks.
    const members = cluster.get('features').filter((m) => this.groups.get(m.group.name) === m.group);
    if (members.length === 0) return;
    const position = cluster.getGeometry().getCoordinates();
    if (members.length === 1) {
      this.openPopup([members[0].group], members[0].getGeometry().getCoordinates());
      return;
    }
    const view = this.map.getView();
    const extent = createEmpty();
    for (const member of members) extend(extent, member.getGeometry().getExtent());
    const zoom = view.getZoom();
    const same = getWidth(extent) === 0 && getHeight(extent) === 0;
    if (same || zoom >= view.getMaxZoom()) {
      this.openPopup(members.map((m) => m.group), position);
      return;
    }
    view.fit(extent, {
      padding: [60, 60, 60, 60],
      maxZoom: view.getMaxZoom(),
      duration: 200,
    });
  }

  openPopup(groups, position) {
    this.closePopup();
    const element = document.createElement('div');
    element.className = 'mark-popup';
    const close = document.createElement('div');
    close.className = 'mark-popup-close';
    close.textContent = '×';
    close.addEventListener('click', guarded(() => this.closePopup()));
    const content = document.createElement('div');
    content.className = 'mark-popup-content';
    const lines = new Map();
    for (const group of groups) {
      for (const item of group.items) {
        const line = document.createElement('div');
        line.className = 'mark-line';
        line.id = `${item.name}_select`;
        line.appendChild(document.createElement('img'));
        line.appendChild(document.createTextNode(item.name));
        this.fillLine(line, item);
        line.addEventListener('click', guarded(() => this.lineClicked(item.name, line)));
        lines.set(item.name, line);
        content.appendChild(line);
      }
    }
    element.append(close, content);
    const overlay = new Overlay({
      element,
      position,
      positioning: 'bottom-center',
      offset: [0, -27],
      stopEvent: true,
      autoPan: { animation: { duration: 200 }, margin: 10 },
    });
    this.map.addOverlay(overlay);
    this.popup = { overlay, groups: new Set(groups), lines };
  }

  fillLine(line, item) {
    if (!line) return;
    line.setAttribute('typ', String(item.typ));
    const image = line.firstChild;
    image.src = imageFile(item.typ);
    image.setAttribute('typ', String(item.typ));
  }

  lineClicked(name, line) {
    if (!this.clicksEnabled) return;
    const typ = Number(line.getAttribute('typ')) ^ TICKED;
    this.update(name, typ & TICKED);
    this.onTick(name, typ);
  }

  closePopup() {
    if (!this.popup) return;
    this.map.removeOverlay(this.popup.overlay);
    this.popup = null;
  }
}
