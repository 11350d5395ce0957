// What each render quality of the graphics screen (web/js/quality.js: pixel ratio, shadows, draw distance)
// also changes in the view: the shadow map's size, rain streaks and splashes, the headlights' spot
// lights.
export const PRESETS = {
  low: { shadow: 0, splashes: false, spots: false, rain: 500 },
  medium: { shadow: 1024, splashes: true, spots: true, rain: 900 },
  high: { shadow: 2048, splashes: true, spots: true, rain: 1400 },
};
