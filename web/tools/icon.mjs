// The game's icon, drawn in code at any size (a yellow city bus on a night-blue tile with a road), and a
// small PNG encoder on node's zlib: the build needs no image tools.
import { deflateSync } from 'node:zlib';

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'ascii');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

/** A PNG file of RGBA pixels (8 bits a channel, rows top to bottom). */
export function encodePng(width, height, rgba) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 6, 0, 0, 0], 8);  // 8 bits, RGBA, deflate, no filter method beyond the basic, no interlace
  const rows = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++) {
    rows[y * (width * 4 + 1)] = 0;  // filter: none
    Buffer.from(rgba.buffer, rgba.byteOffset + y * width * 4, width * 4).copy(rows, y * (width * 4 + 1) + 1);
  }
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return Buffer.concat([signature, chunk('IHDR', ihdr), chunk('IDAT', deflateSync(rows, { level: 9 })),
    chunk('IEND', Buffer.alloc(0))]);
}

// Shapes in unit coordinates (0..1 across the tile, y down); each says whether a point is inside.
const roundRect = (x0, y0, x1, y1, r) => (x, y) => {
  const cx = Math.min(Math.max(x, x0 + r), x1 - r);
  const cy = Math.min(Math.max(y, y0 + r), y1 - r);
  return x >= x0 && x <= x1 && y >= y0 && y <= y1 && (x - cx) ** 2 + (y - cy) ** 2 <= r * r;
};
const circle = (cx, cy, r) => (x, y) => (x - cx) ** 2 + (y - cy) ** 2 <= r * r;

// The bus seen from the side, facing right, in a box from (0, 0) to (1, 0.62).
function busLayers() {
  const layers = [
    [[0xf2, 0xb7, 0x05], roundRect(0.0, 0.0, 1.0, 0.5, 0.07)],          // body
    [[0xd8, 0x9c, 0x00], roundRect(0.0, 0.36, 1.0, 0.5, 0.05)],         // skirt
  ];
  for (let i = 0; i < 4; i++) layers.push([[0x1b, 0x2a, 0x38], roundRect(0.06 + i * 0.175, 0.08, 0.2 + i * 0.175, 0.27, 0.025)]);
  layers.push([[0x1b, 0x2a, 0x38], roundRect(0.8, 0.08, 0.95, 0.42, 0.025)]);  // door and windscreen
  layers.push([[0xff, 0xf6, 0xd0], roundRect(0.955, 0.33, 1.0, 0.4, 0.01)]);   // headlight
  layers.push([[0xe5, 0x39, 0x35], roundRect(0.0, 0.3, 0.03, 0.4, 0.01)]);     // tail light
  for (const cx of [0.22, 0.76]) {
    layers.push([[0x15, 0x15, 0x15], circle(cx, 0.5, 0.11)]);
    layers.push([[0x9e, 0x9e, 0x9e], circle(cx, 0.5, 0.045)]);
  }
  return layers;
}

/**
 * RGBA pixels of the icon, `size` square. An "any" icon has rounded corners (transparent outside); a
 * maskable one fills the whole square and keeps the bus inside the centre circle any mask leaves.
 */
export function drawIcon(size, { maskable = false } = {}) {
  const tile = maskable ? () => true : roundRect(0, 0, 1, 1, 0.18);
  const scale = maskable ? 0.62 : 0.8;  // the bus's width on the tile
  const bx = (1 - scale) / 2, by = 0.5 - 0.62 * scale * 0.55;
  const bus = busLayers().map(([c, inside]) => [c, (x, y) => inside((x - bx) / scale, (y - by) / scale)]);
  const road = (x, y) => y >= by + 0.6 * scale && y <= by + 0.72 * scale;
  const dash = (x, y) => road(x, y) && Math.abs(y - (by + 0.66 * scale)) < 0.008 && (x * 10) % 1 < 0.5;
  const layers = [
    [[0x10, 0x18, 0x20], tile],
    [[0x1d, 0x3b, 0x6e], (x, y) => tile(x, y) && y < by + 0.6 * scale],  // sky behind the bus
    [[0x3b, 0x3d, 0x42], (x, y) => tile(x, y) && road(x, y)],
    [[0xf5, 0xf5, 0xf5], (x, y) => tile(x, y) && dash(x, y)],
    ...bus,
  ];
  const out = new Uint8Array(size * size * 4);
  const n = 4;  // 4 x 4 samples a pixel: smooth edges
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      let r = 0, g = 0, b = 0, a = 0;
      for (let sy = 0; sy < n; sy++) {
        for (let sx = 0; sx < n; sx++) {
          const x = (px + (sx + 0.5) / n) / size, y = (py + (sy + 0.5) / n) / size;
          let colour = null;
          for (const [c, inside] of layers) if (inside(x, y)) colour = c;
          if (colour) { r += colour[0]; g += colour[1]; b += colour[2]; a++; }
        }
      }
      const i = (py * size + px) * 4;
      if (a) out.set([Math.round(r / a), Math.round(g / a), Math.round(b / a), Math.round((a / (n * n)) * 255)], i);
    }
  }
  return out;
}
