// The page's save as the tests reach it: the record of a store name in IndexedDB (the layout web/js/save.js
// describes), read and replaced from inside a page of the site's origin.

const inDatabase = (page, fn, arg) => page.evaluate(async ({ body, arg: a }) => {
  const db = await new Promise((ok, fail) => {
    const req = indexedDB.open('busgame', 1);
    req.onupgradeneeded = () => {
      req.result.createObjectStore('saves');
      req.result.createObjectStore('kept');
    };
    req.onsuccess = () => ok(req.result);
    req.onerror = () => fail(req.error);
  });
  try {
    // eslint-disable-next-line no-new-func
    return await new Function('db', 'arg', `return (${body})(db, arg);`)(db, a);
  } finally {
    db.close();
  }
}, { body: fn.toString(), arg });

/** The record of a save (files as arrays of bytes), or null. */
export const readSave = (page, name) => inDatabase(page, (db, n) => new Promise((ok, fail) => {
  const req = db.transaction('saves').objectStore('saves').get(n);
  req.onsuccess = () => {
    const r = req.result;
    if (!r) return ok(null);
    const files = {};
    for (const [f, bytes] of Object.entries(r.files || {})) files[f] = Array.from(bytes);
    return ok({ ...r, files });
  };
  req.onerror = () => fail(req.error);
}), name);

/** Replaces the record of a save with these files ({ name: bytes or text }), as a damaged disk might. */
export const putSave = (page, name, files) => inDatabase(page, (db, { n, f }) => new Promise((ok, fail) => {
  const tx = db.transaction('saves', 'readwrite');
  const out = {};
  for (const [file, data] of Object.entries(f)) out[file] = typeof data === 'string' ? new TextEncoder().encode(data) : new Uint8Array(data);
  tx.objectStore('saves').put({ owner: 'test', generation: 1, savedAt: Date.now(), files: out, values: null }, n);
  tx.oncomplete = () => ok();
  tx.onabort = () => fail(tx.error);
}), { n: name, f: files });

/** The names of the files kept aside as unreadable. */
export const keptFiles = (page) => inDatabase(page, (db) => new Promise((ok, fail) => {
  const req = db.transaction('kept').objectStore('kept').getAllKeys();
  req.onsuccess = () => ok(req.result);
  req.onerror = () => fail(req.error);
}));
