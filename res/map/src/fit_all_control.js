// The map control "전체 보기": fits the view to all markers shown.
import Control from 'ol/control/Control.js';
import { guarded } from './guarded.js';

// How close "전체 보기" goes when all markers are at one place.
const FIT_MAX_ZOOM = { 'EPSG:5179': 8, 'EPSG:3857': 12 };

export class FitAllControl extends Control {
  // extent() gives the extent to show, or null when there is nothing.
  constructor(extent) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = '전체 보기';
    button.title = '전체 보기';
    const element = document.createElement('div');
    element.className = 'fit-all ol-unselectable ol-control';
    element.appendChild(button);
    super({ element });
    button.addEventListener('click', guarded(() => {
      const map = this.getMap();
      const target = extent();
      if (!map || !target) return;
      const view = map.getView();
      const maxZoom = Math.min(view.getMaxZoom(), FIT_MAX_ZOOM[view.getProjection().getCode()] ?? 12);
      view.fit(target, { padding: [50, 50, 50, 50], maxZoom });
    }));
  }
}
