// Serves one page of the app, bundled by vite from an entry under pages/, at a local origin.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { fileURLToPath } from 'node:url';
import { build, type Rolldown } from 'vite';

export interface PageServer {
  readonly origin: string;
  close(): Promise<void>;
}

/** `entry` is a file name under pages/; `css` goes into the host page's head. */
export async function servePage(entry: string, css: string): Promise<PageServer> {
  const output = (await build({
    configFile: false,
    logLevel: 'silent',
    build: {
      write: false,
      minify: false,
      rollupOptions: { input: fileURLToPath(new URL(`./pages/${entry}`, import.meta.url)), output: { format: 'iife' } },
    },
  })) as Rolldown.RolldownOutput;
  const script = output.output.find((item) => item.type === 'chunk')!.code;
  const hostPage =
    '<!doctype html><html><head><meta charset="utf-8"><link rel="icon" href="data:,"><style>' +
    css +
    '</style></head><body><div id="app"></div><script src="/page.js"></script></body></html>';

  const server: Server = createServer((request, response) => {
    if (request.url === '/') {
      response.setHeader('Content-Type', 'text/html; charset=utf-8');
      response.end(hostPage);
    } else if (request.url === '/page.js') {
      response.setHeader('Content-Type', 'text/javascript; charset=utf-8');
      response.end(script);
    } else {
      response.statusCode = 404;
      response.end();
    }
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${(server.address() as AddressInfo).port}`,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}

/** Rows of fixed height keep every scroll position whole; the real stylesheet is not needed. */
export const fixedRowsCss =
  'html,body{margin:0;height:100%}.chat{display:flex;flex-direction:column;height:100vh}' +
  '.chat-header{height:56px;flex:none;display:flex;align-items:center}.chat-body{flex:1;overflow-y:auto}' +
  '.date-sep,.row,.system{height:30px;margin:0;overflow:hidden}' +
  '.fab-down{position:fixed;right:16px;bottom:16px}';
