"""Serves the built view over loopback to a plain browser, with a stand-in
for the app's bridge (standin_bridge.js) loaded before the view's script, so
the browser shows what the app shows for the same document. Everything else
is the built view's own files.

  /index.html?doc=countdown|empty|never&run=NAME
      the built entry document with the stand-in's script tag put before the
      first script; `doc` picks what loadData answers ("never": it never
      answers); with `run`, the stand-in reports what the page shows
  /report?run=NAME   (POST) a report of the stand-in; the latest one of each
      run is kept"""

import functools
import http.server
import json
import os
import threading
import urllib.parse

from bench_document import TASK_TITLE, countdown_document, empty_document

HERE = os.path.dirname(os.path.abspath(__file__))
STANDIN = "ondaro-standin.js"
GIVE_UP_MS = 30_000


def standin_script(doc, run, paints_directly):
    document = {"countdown": countdown_document, "empty": empty_document}.get(doc)
    with open(os.path.join(HERE, "standin_bridge.js"), encoding="utf-8") as f:
        script = f.read()
    fills = {
        # The document travels as JSON text, parsed on each load as the
        # app's bridge parses the host's answer.
        "__DOCUMENT__": json.dumps(json.dumps(document()) if document else None),
        "__PAINTS_DIRECTLY__": json.dumps(paints_directly),
        "__RUN__": json.dumps(run),
        "__TASK_TITLE__": json.dumps(TASK_TITLE if doc == "countdown" else None),
        "__GIVE_UP_MS__": str(GIVE_UP_MS),
    }
    for placeholder, value in fills.items():
        script = script.replace(placeholder, value)
    return script


def entry_document(folder, query):
    with open(os.path.join(folder, "index.html"), encoding="utf-8") as f:
        page = f.read()
    at = page.find("<script")
    if at < 0:
        raise ValueError(f"{folder}/index.html has no script to load the stand-in before")
    tag = f'<script src="./{STANDIN}?{urllib.parse.urlencode(query)}"></script>\n    '
    return page[:at] + tag + page[at:]


class ViewServer:
    def __init__(self, folder, paints_directly):
        self.folder = folder
        self.paints_directly = paints_directly
        self.reports = {}
        self._lock = threading.Lock()
        handler = functools.partial(_Handler, self, directory=folder)
        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    def url(self, doc, run=""):
        query = urllib.parse.urlencode({"doc": doc, "run": run} if run else {"doc": doc})
        return f"http://127.0.0.1:{self._server.server_address[1]}/index.html?{query}"

    def report(self, run):
        """The latest report of the page loaded for `run`, or None."""
        with self._lock:
            return self.reports.get(run)

    def _keep(self, run, report):
        with self._lock:
            self.reports[run] = report

    def stop(self):
        self._server.shutdown()
        self._server.server_close()


class _Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, owner, *args, **kwargs):
        self.owner = owner
        super().__init__(*args, **kwargs)

    def log_message(self, *args):
        pass

    def _query(self):
        parsed = urllib.parse.urlparse(self.path)
        return parsed.path, {k: v[0] for k, v in urllib.parse.parse_qs(parsed.query).items()}

    def _answer(self, body, content_type):
        data = body.encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        path, query = self._query()
        if path in ("/", "/index.html"):
            wanted = {k: query[k] for k in ("doc", "run") if k in query}
            return self._answer(entry_document(self.owner.folder, wanted), "text/html; charset=utf-8")
        if path == "/" + STANDIN:
            script = standin_script(query.get("doc", "countdown"), query.get("run", ""), self.owner.paints_directly)
            return self._answer(script, "text/javascript; charset=utf-8")
        return super().do_GET()

    def do_POST(self):
        path, query = self._query()
        if path != "/report" or "run" not in query:
            self.send_error(404)
            return
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        try:
            self.owner._keep(query["run"], json.loads(body))
        except ValueError:
            self.owner._keep(query["run"], {"countdown": False, "unreadable": body.decode("utf-8", "replace")})
        self.send_response(204)
        self.end_headers()
