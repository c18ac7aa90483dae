// A local update site over HTTPS, as the maker's site serves a channel: the manifest at
// /downloads/updates/stable.json and the packages beside it. The test decides which release the
// manifest announces, and can hold a package's download halfway until it lets it go on, so that
// the bar's progress can be looked at.
import { createServer } from "node:https";
import { readFile } from "node:fs/promises";
import path from "node:path";

const PREFIX = "/downloads/updates/";
const CHUNK = 64 * 1024;

export class UpdateSite {
  constructor(server) {
    this.server = server;
    this.manifest = undefined;
    this.files = new Map();  // name -> contents
    this.requests = [];      // request paths, in order
    this.holdAt = undefined;
    this.held = undefined;   // resolves when the held download may go on
    this.reachedHold = undefined;
  }

  // Listens on 127.0.0.1:port with the given certificate and key files.
  static async start({ port, cert, key }) {
    const options = { cert: await readFile(cert), key: await readFile(key) };
    let site;
    const server = createServer(options, (request, response) => {
      site.answer(request, response).catch(() => response.destroy());
    });
    site = new UpdateSite(server);
    await new Promise((resolve, reject) => {
      server.once("error", reject);
      server.listen(port, "127.0.0.1", resolve);
    });
    return site;
  }

  // Announces the release that scripts/release.sh wrote into `folder`: its manifest and
  // packages. Returns the announced version and the packages' sizes by name.
  async publish(folder) {
    this.manifest = await readFile(path.join(folder, "stable.json"));
    const { version, platforms } = JSON.parse(this.manifest);
    const sizes = new Map();
    for (const { url } of Object.values(platforms)) {
      const name = decodeURIComponent(new URL(url).pathname.slice(PREFIX.length));
      const body = await readFile(path.join(folder, name));
      this.files.set(name, body);
      sizes.set(name, body.length);
    }
    return { version, sizes };
  }

  // The next package download stops after `bytes` until release() is called; the promise
  // resolves once it has stopped there.
  holdDownloadAt(bytes) {
    this.holdAt = bytes;
    let go;
    this.held = new Promise((resolve) => { go = resolve; });
    this.release = go;
    return new Promise((resolve) => { this.reachedHold = resolve; });
  }

  async answer(request, response) {
    const { pathname } = new URL(request.url, "https://update-site");
    this.requests.push(pathname);
    if (request.method !== "GET" || !pathname.startsWith(PREFIX)) return notFound(response);
    const name = pathname.slice(PREFIX.length);
    if (name === "stable.json" && this.manifest) {
      response.writeHead(200, { "content-type": "application/json", "content-length": this.manifest.length });
      return response.end(this.manifest);
    }
    const body = this.files.get(name);
    if (!body) return notFound(response);
    response.writeHead(200, { "content-type": "application/gzip", "content-length": body.length });
    const holdAt = this.holdAt;
    this.holdAt = undefined;
    for (let offset = 0; offset < body.length; offset += CHUNK) {
      if (holdAt !== undefined && offset >= holdAt && this.reachedHold) {
        this.reachedHold(offset);
        this.reachedHold = undefined;
        await this.held;
      }
      if (!response.write(body.subarray(offset, offset + CHUNK))) {
        await new Promise((resolve) => response.once("drain", resolve));
      }
    }
    response.end();
  }

  close() {
    this.release?.();
    this.server.closeAllConnections();
    return new Promise((resolve) => this.server.close(resolve));
  }
}

function notFound(response) {
  response.writeHead(404, { "content-type": "text/plain" });
  response.end("not found\n");
}
