// The web build played in headless Chromium: node tests/web/page_test.js CASE
//   menu      the menu renders (a picture with content, the full-screen button shown); prints the
//             page's size and its start time to the first menu frame
//   toggle    a click on a mode toggle changes the mode
//   settings  a setting changed in the settings panel survives a reload of the page (IndexedDB)
//   lobby     the browser's game hosts a lobby on a local relay that a desktop game joins
// QRV_WEB_PAGE names the page folder, QRV_DESKTOP_BUILD the desktop build (relay and e2e tests).
"use strict";
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const { spawn } = require("child_process");
const { chromium } = require(path.join(__dirname, "../../tools/web/node_modules/playwright-core"));

const PAGE_DIR = process.env.QRV_WEB_PAGE;
const DESKTOP = process.env.QRV_DESKTOP_BUILD;
// The menu's design size: its content scale is 1 there, so canvas pixels are the menu's own.
const VIEW = { width: 960, height: 540 };
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".data": "application/octet-stream" };

function fail(text) { throw new Error(text); }

// The page folder over loopback on a port of the system's choosing.
function serve(dir) {
  return new Promise((resolve) => {
    const server = http.createServer((req, res) => {
      const name = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
      const file = path.join(dir, name);
      if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
        res.writeHead(404); res.end(); return;
      }
      res.writeHead(200, { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream" });
      fs.createReadStream(file).pipe(res);
    });
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
}

function chromiumPath() {
  if (process.env.QRV_CHROMIUM) return process.env.QRV_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    const candidate = path.join(dir, "chromium");
    if (fs.existsSync(candidate)) return candidate;
  }
  fail("chromium is not on PATH");
}

async function openBrowser(profile) {
  const root = typeof process.getuid === "function" && process.getuid() === 0;
  return chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: false,
    chromiumSandbox: !root,  // Chromium refuses to start as root with its sandbox
    viewport: VIEW,
    hasTouch: true,
    args: ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-gpu-sandbox",
           "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
           "--disable-quic", "--autoplay-policy=no-user-gesture-required"],
  });
}

async function openGame(context, url) {
  const page = context.pages()[0] || await context.newPage();
  page.qrvLog = [];
  page.on("console", (m) => page.qrvLog.push(m.text()));
  page.on("pageerror", (e) => page.qrvLog.push("page error: " + e.message));
  if (process.env.QRV_WEB_DEBUG)
    await page.addInitScript(() => {
      const Real = window.WebSocket;
      window.WebSocket = function (u, p) {
        const ws = new Real(u, p);
        ws.addEventListener("message", (e) => console.log("ws in: " + (typeof e.data === "string" ? e.data : "binary " + e.data.byteLength)));
        const send = ws.send.bind(ws);
        ws.send = (d) => { console.log("ws out: " + (typeof d === "string" ? d : "binary " + d.byteLength)); send(d); };
        return ws;
      };
      window.WebSocket.prototype = Real.prototype;
    });
  await page.goto(url);
  await waitFrames(page, 5);
  return page;
}

async function waitFrames(page, count) {
  await page.waitForFunction((n) => window.Module && Module.qrvFrames >= n, count, { timeout: 60000 })
    .catch(() => fail("the game drew no frames; page log:\n" + page.qrvLog.join("\n")));
}

// A button by its text or node name, in the page's CSS pixels: {x, y, width, height, pressed, disabled}.
async function button(page, key) {
  return page.evaluate((key) => {
    const out = Module._malloc(16), size = lengthBytesUTF8(key) + 1, name = Module._malloc(size);
    stringToUTF8(key, name, size);
    const flags = Module._qrv_page_find_button(name, out);
    const f = Module.HEAPF32.subarray(out >> 2, (out >> 2) + 4);
    const canvas = Module.canvas, box = canvas.getBoundingClientRect(), scale = box.width / canvas.width;
    const found = flags < 0 ? null : { x: box.left + f[0] * scale, y: box.top + f[1] * scale, width: f[2] * scale,
      height: f[3] * scale, pressed: (flags & 1) !== 0, disabled: (flags & 2) !== 0 };
    Module._free(out); Module._free(name);
    return found;
  }, key);
}

async function click(page, key) {
  let b = await button(page, key);
  if (!b) fail(`no button "${key}" on the screen`);
  // Below the window's edge: the wheel scrolls the screen to it, as a player would.
  const view = page.viewportSize();
  for (let turn = 0; turn < 20 && b.y + b.height > view.height; ++turn) {
    await page.mouse.move(view.width / 2, view.height / 2);
    await page.mouse.wheel(0, 120);
    await waitFrames(page, (await page.evaluate(() => Module.qrvFrames)) + 2);
    b = await button(page, key);
  }
  if (b.y + b.height > view.height) fail(`the button "${key}" stays below the window`);
  await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
  await waitFrames(page, (await page.evaluate(() => Module.qrvFrames)) + 3);
}

async function until(what, check, seconds = 30) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) fail("timed out waiting for " + what);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// Distinct colours in a screenshot region: a blank or single-colour canvas has very few.
async function colours(page, clip) {
  const shot = await page.screenshot({ clip, type: "png" });
  return { shot, distinct: distinctColours(shot) };
}

// Counts the colours of a PNG screenshot without a decoder library: Chromium's PNGs are 8-bit RGBA
// or RGB, filtered per row; the filters are undone here.
function distinctColours(png) {
  let at = 8, width = 0, height = 0, channels = 4, idat = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at), type = png.toString("ascii", at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") { width = body.readUInt32BE(0); height = body.readUInt32BE(4); channels = body[9] === 2 ? 3 : 4; }
    if (type === "IDAT") idat.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat)), stride = width * channels;
  const rows = Buffer.alloc(stride * height), seen = new Set();
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0, b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a; else if (filter === 2) v += b; else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) { const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
      rows[y * stride + x] = v & 255;
    }
    for (let x = 0; x < width; ++x) {
      const o = y * stride + x * channels;
      seen.add((rows[o] << 16) | (rows[o + 1] << 8) | rows[o + 2]);
    }
  }
  return seen.size;
}

function gzipSize(file) { return zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length; }

const CASES = {
  async menu(context, base) {
    const started = Date.now();
    const page = await openGame(context, base);
    const timing = await page.evaluate(() => Module.qrvFirstFrameMs);
    const whole = await colours(page, { x: 0, y: 0, ...VIEW });
    fs.writeFileSync(path.join(os.tmpdir(), "quorvel-web-menu.png"), whole.shot);
    if (whole.distinct < 200) fail(`the menu has only ${whole.distinct} colours: not drawn`);
    for (const caption of ["Кампания", "Создать лобби", "Настройки"])
      if (!(await button(page, caption))) fail(`the menu has no "${caption}"`);
    // The web build's full-screen switch, at the top right, drawn.
    const full = await button(page, "Fullscreen");
    if (!full) fail("no full-screen button");
    if (full.x < VIEW.width * 0.75 || full.y > VIEW.height * 0.2) fail(`the full-screen button is at ${full.x},${full.y}`);
    const icon = await colours(page, { x: full.x, y: full.y, width: full.width, height: full.height });
    if (icon.distinct < 3) fail("the full-screen button is not drawn");
    // Its press goes to the page's qrvLandscape, and the page's event comes back as the other icon.
    await click(page, "Fullscreen");
    await until("the page in full screen", () => page.evaluate(() => qrvLandscape.isFullscreen()));
    await waitFrames(page, (await page.evaluate(() => Module.qrvFrames)) + 3);
    const leave = await button(page, "Fullscreen");
    const shown = await colours(page, { x: leave.x, y: leave.y, width: leave.width, height: leave.height });
    if (shown.shot.equals(icon.shot)) fail("the full-screen button kept its icon in full screen");
    const sizes = ["quorvel.wasm", "quorvel.data", "quorvel.js"].map((f) => [f, gzipSize(path.join(PAGE_DIR, f))]);
    console.log("page size, compressed: " + sizes.map(([f, n]) => `${f} ${(n / 1048576).toFixed(2)} MiB`).join(", ") +
                `; total ${(sizes.reduce((s, [, n]) => s + n, 0) / 1048576).toFixed(2)} MiB`);
    console.log(`first menu frame ${timing.toFixed(0)} ms after the page started loading (loopback, swiftshader)`);
    if (Date.now() - started > 60000) fail("the page took over a minute to show the menu");
  },

  async toggle(context, base) {
    const page = await openGame(context, base);
    const before = await button(page, "PvP 2×2");
    if (!before || before.pressed) fail("PvP is not an unpressed toggle at the start");
    if (!(await button(page, "Кампания")).pressed) fail("the campaign is not the chosen mode");
    await click(page, "PvP 2×2");
    await until("PvP chosen", async () => (await button(page, "PvP 2×2")).pressed);
    if ((await button(page, "Кампания")).pressed) fail("the campaign stayed chosen beside PvP");
    // The PvP mode brings the side row.
    if (!(await button(page, "Немцы"))) fail("no side choice in PvP");
    // A finger on the screen chooses as the mouse does (the page's touch events through SDL).
    const trials = await button(page, "Испытания");
    await page.touchscreen.tap(trials.x + trials.width / 2, trials.y + trials.height / 2);
    await until("the trials chosen by touch", async () => (await button(page, "Испытания")).pressed);
    // A larger window: the canvas follows the page and the menu scales up; clicks still hit.
    await page.setViewportSize({ width: 1280, height: 720 });
    await until("the canvas resized", () => page.evaluate(() => Module.canvas.width === 1280));
    await waitFrames(page, (await page.evaluate(() => Module.qrvFrames)) + 3);
    await click(page, "Кампания");
    await until("the campaign chosen in the scaled menu", async () => (await button(page, "Кампания")).pressed);
  },

  async settings(context, base) {
    let page = await openGame(context, base);
    await click(page, "Настройки");
    const SWITCH = "Привязка + сдвиг";
    const before = await until("the settings panel", () => button(page, SWITCH));
    const synced = await page.evaluate(() => Module.qrvSynced || 0);
    await click(page, SWITCH);
    await until("the switch turned", async () => (await button(page, SWITCH)).pressed !== before.pressed);
    await until("the user folder copied to IndexedDB", () => page.evaluate((n) => (Module.qrvSynced || 0) > n, synced));
    await page.reload();
    await waitFrames(page, 5);
    await click(page, "Настройки");
    const after = await until("the settings panel after the reload", () => button(page, SWITCH));
    if (after.pressed === before.pressed) fail("the setting was lost with the reload");
  },

  async lobby(context, base) {
    const relay = await startRelay();
    try {
      const url = `ws://127.0.0.1:${relay.port}/pellidor-coop/`;
      const page = await openGame(context, base + "?relay=" + encodeURIComponent(url));
      await click(page, "Создать лобби");
      await until("the lobby open on the relay", async () => (await button(page, "Начать вдвоём + ИИ")) !== null);
      const guest = startGuest(url);
      await until("the desktop game in the lobby", async () => {
        const start = await button(page, "Начать вдвоём + ИИ");
        return start && !start.disabled;
      }, 60);
      await click(page, "Начать вдвоём + ИИ");
      const scene = await until("the browser's game matched", async () => {
        const id = await page.evaluate(() => UTF8ToString(Module._qrv_page_scene()));
        return id !== "coop/menu" && id !== "" ? id : null;
      });
      const guestScene = await guest.matched;  // it leaves a few seconds after the match
      console.log(`matched: the browser opened ${scene}, the desktop game ${guestScene}`);
      if (scene !== guestScene) fail("the two games opened different levels");
    } finally {
      relay.process.kill();
    }
  },
};

// A port nobody listens on now, for the relay.
function freePort() {
  return new Promise((resolve) => {
    const probe = require("net").createServer();
    probe.listen(0, "127.0.0.1", () => { const port = probe.address().port; probe.close(() => resolve(port)); });
  });
}

async function startRelay() {
  const port = await freePort();
  return new Promise((resolve, reject) => {
    const child = spawn(path.join(DESKTOP, "bin/quorvel-relay"), [], {
      env: { ...process.env, PELLIDOR_RELAY_BIND: "127.0.0.1", PELLIDOR_RELAY_PORT: String(port),
             PELLIDOR_RELEASE_FILE: path.join(os.tmpdir(), "quorvel-web-no-release.json") } });
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      if (out.includes("PELLIDOR RELAY READY")) resolve({ process: child, port });
    });
    child.on("exit", (code) => reject(new Error("the relay ended with " + code + ": " + out)));
  });
}

function startGuest(url) {
  const child = spawn(path.join(DESKTOP, "tests/test_e2e"), ["--gtest_filter=*DesktopGuestJoinsTheBrowsersLobby"], {
    env: { ...process.env, QRV_WEB_LOBBY_RELAY: url } });
  let out = "";
  child.stdout.on("data", (d) => { out += d; });
  child.stderr.on("data", (d) => { out += d; });
  const matched = new Promise((resolve, reject) => {
    child.on("exit", (code) => {
      const m = /GUEST MATCHED (\S+)/.exec(out);
      if (code === 0 && m) resolve(m[1]); else reject(new Error("the desktop game did not match:\n" + out));
    });
  });
  return { process: child, matched };
}

(async () => {
  const name = process.argv[2];
  if (!CASES[name]) { console.error("usage: page_test.js " + Object.keys(CASES).join("|")); process.exit(2); }
  if (!PAGE_DIR || !fs.existsSync(path.join(PAGE_DIR, "quorvel.wasm"))) { console.error("QRV_WEB_PAGE has no page"); process.exit(2); }
  const server = await serve(PAGE_DIR);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "quorvel-web-"));
  const context = await openBrowser(profile);
  let status = 0;
  try {
    await CASES[name](context, `http://127.0.0.1:${server.address().port}/index.html`);
    console.log(`web ${name}: passed`);
  } catch (e) {
    console.error(`web ${name}: FAILED: ${e.message}`);
    const page = context.pages()[0];
    if (page) {
      const shot = path.join(os.tmpdir(), `quorvel-web-${name}-failed.png`);
      await page.screenshot({ path: shot }).then(() => console.error("screenshot: " + shot), () => {});
      if (page.qrvLog) console.error("page log (last lines):\n" + page.qrvLog.slice(-40).join("\n"));
    }
    status = 1;
  } finally {
    await context.close().catch(() => {});
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  process.exit(status);
})();
