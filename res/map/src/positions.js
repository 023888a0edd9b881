// Positions set by the host (such as the position sent to a caster for a
// virtual reference station), each drawn as a small ringed dot with its name.
import Feature from 'ol/Feature.js';
import Point from 'ol/geom/Point.js';
import VectorLayer from 'ol/layer/Vector.js';
import VectorSource from 'ol/source/Vector.js';
import { Circle, Fill, Stroke, Style, Text } from 'ol/style.js';

export const POSITION_COLOUR = '#d81b60';

function positionStyle(name) {
  return new Style({
    image: new Circle({
      radius: 5,
      fill: new Fill({ color: POSITION_COLOUR }),
      stroke: new Stroke({ color: '#ffffff', width: 2 }),
    }),
    text: new Text({
      text: name,
      offsetY: -14,
      font: '12px sans-serif',
      fill: new Fill({ color: '#5a0b2a' }),
      stroke: new Stroke({ color: '#ffffff', width: 3 }),
    }),
  });
}

export class Positions {
  constructor(map, toMap) {
    this.toMap = toMap;
    this.source = new VectorSource();
    map.addLayer(new VectorLayer({ source: this.source, zIndex: 20 }));
  }

  // Draws the position under `name`, moving it when the name is drawn already.
  set(name, lat, lon) {
    const old = this.source.getFeatureById(name);
    if (old) this.source.removeFeature(old);
    const coordinate = Number.isFinite(lat) && Number.isFinite(lon) ? this.toMap(lat, lon) : null;
    if (!coordinate) return;
    const feature = new Feature(new Point(coordinate));
    feature.setId(name);
    feature.setStyle(positionStyle(name));
    this.source.addFeature(feature);
  }

  clear() {
    this.source.clear();
  }
}
