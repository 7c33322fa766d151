#!/usr/bin/env python3
"""Replays the shared corpus of real documents through the real sources and writes a report.

Every round serves a set of corpus documents on loopback, points a temporary copy of the resource
bundle at that server (its sources.json keeps the shipped entries, with their tiers and keyword
filters, but with loopback addresses), runs `korvane scan --json` into a temporary data folder and
collects the incidents. The documents are old, and the scan uses the real clock, so their dates are
moved in memory before they are served:

- news, social, Google News and ransomware-tracker documents: every item is placed inside the
  72-hour window, order kept (a document spanning more than 70 hours is compressed into the last
  70, one spanning less is shifted so its newest item is an hour old), so every headline is scored;
- NVD pages: the same into the last 22 hours, all pages merged into one answer;
- the KEV catalogue: the entries of its last 14 days are spread over the last 3 days (whole days);
- Have I Been Pwned: shifted only, newest breach an hour old, so the source's own 7-day window and
  the 72-hour window act as they would on a live list.

The tracker dump's bare NaN values (written by pandas, invalid JSON) are served as null, and a
Bluesky document saved as the bare list of feed items is served inside the object the service
answers with. The corpus
files are never changed or copied; everything happens in memory. After each scan the raw items of
the window are scored again for every --also-home country with `korvane score`.

Usage: replay_corpus.py --korvane BIN --bundle DIR --corpus DIR --report FILE [--home AU]
                        [--also-home NL]... [--dump PREFIX]
"""

import argparse
import datetime as dt
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import urllib.parse

UTC = dt.timezone.utc
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
DAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
ZONE_NAMES = {"GMT": 0, "UT": 0, "UTC": 0, "Z": 0, "EST": -300, "EDT": -240, "CST": -360,
              "CDT": -300, "MST": -420, "MDT": -360, "PST": -480, "PDT": -420}
SEVERITIES = ["Low", "Medium", "High", "Critical"]

# ---------------------------------------------------------------------------------------------
# Dates inside documents: found, read as instants, and written back in their own format.


class Stamp:
    """One date found in a text: its span, its instant (UTC) and how to write another instant."""

    def __init__(self, start, end, instant, render):
        self.start, self.end, self.instant, self.render = start, end, instant, render


def zone_minutes(text):
    if text is None or text == "":
        return None
    if text in ZONE_NAMES:
        return ZONE_NAMES[text]
    m = re.fullmatch(r"([+-])(\d\d):?(\d\d)", text)
    if not m:
        return None
    minutes = int(m.group(2)) * 60 + int(m.group(3))
    return minutes if m.group(1) == "+" else -minutes


RFC822 = re.compile(
    r"(?P<wd>(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun), )?(?P<d>\d{1,2}) (?P<mon>" + "|".join(MONTHS) +
    r") (?P<y>\d{4}) (?P<H>\d\d):(?P<M>\d\d)(?::(?P<S>\d\d))?(?: (?P<z>[+-]\d{4}|[A-Z]{1,4}))?")
US_STYLE = re.compile(r"(?P<mon>" + "|".join(MONTHS) +
                      r") (?P<d>\d{1,2}), (?P<y>\d{4}) (?P<H>\d\d):(?P<M>\d\d):(?P<S>\d\d)"
                      r"(?P<z>[+-]\d{4})")
ISO = re.compile(r"(?P<y>\d{4})-(?P<mo>\d\d)-(?P<d>\d\d)(?P<sep>[T ])(?P<H>\d\d):(?P<M>\d\d)"
                 r"(?::(?P<S>\d\d)(?P<frac>\.\d+)?)?(?P<z>Z|[+-]\d\d:?\d\d)?")
DATE_ONLY = re.compile(r"(?P<y>\d{4})-(?P<mo>\d\d)-(?P<d>\d\d)")


def local_parts(instant, offset):
    return (instant + dt.timedelta(minutes=offset or 0)).replace(tzinfo=None)


def stamp_rfc822(m, base):
    offset = zone_minutes(m.group("z"))
    local = dt.datetime(int(m.group("y")), MONTHS.index(m.group("mon")) + 1, int(m.group("d")),
                        int(m.group("H")), int(m.group("M")), int(m.group("S") or 0))
    instant = (local - dt.timedelta(minutes=offset or 0)).replace(tzinfo=UTC)

    def render(new):
        t = local_parts(new, offset)
        text = "%02d %s %04d %02d:%02d" % (t.day, MONTHS[t.month - 1], t.year, t.hour, t.minute)
        if m.group("S") is not None:
            text += ":%02d" % t.second
        if m.group("wd"):
            text = DAYS[t.weekday()] + ", " + text
        if m.group("z"):
            text += " " + m.group("z")
        return text

    return Stamp(base + m.start(), base + m.end(), instant, render)


def stamp_us(m, base):
    offset = zone_minutes(m.group("z"))
    local = dt.datetime(int(m.group("y")), MONTHS.index(m.group("mon")) + 1, int(m.group("d")),
                        int(m.group("H")), int(m.group("M")), int(m.group("S")))
    instant = (local - dt.timedelta(minutes=offset)).replace(tzinfo=UTC)

    def render(new):
        t = local_parts(new, offset)
        return "%s %d, %04d %02d:%02d:%02d%s" % (MONTHS[t.month - 1], t.day, t.year, t.hour,
                                                 t.minute, t.second, m.group("z"))

    return Stamp(base + m.start(), base + m.end(), instant, render)


def stamp_iso(m, base):
    offset = zone_minutes(m.group("z"))
    local = dt.datetime(int(m.group("y")), int(m.group("mo")), int(m.group("d")), int(m.group("H")),
                        int(m.group("M")), int(m.group("S") or 0))
    instant = (local - dt.timedelta(minutes=offset or 0)).replace(tzinfo=UTC)

    def render(new):
        t = local_parts(new, offset)
        text = "%04d-%02d-%02d%s%02d:%02d" % (t.year, t.month, t.day, m.group("sep"), t.hour,
                                              t.minute)
        if m.group("S") is not None:
            text += ":%02d" % t.second + (m.group("frac") or "")
        return text + (m.group("z") or "")

    return Stamp(base + m.start(), base + m.end(), instant, render)


def stamp_date(m, base):
    instant = dt.datetime(int(m.group("y")), int(m.group("mo")), int(m.group("d")), tzinfo=UTC)
    return Stamp(base + m.start(), base + m.end(), instant,
                 lambda new: "%04d-%02d-%02d" % (new.year, new.month, new.day))


def stamp_in(text, base):
    """The first date in a short text (an element's content or a JSON string)."""
    for pattern, make in ((US_STYLE, stamp_us), (ISO, stamp_iso), (RFC822, stamp_rfc822),
                          (DATE_ONLY, stamp_date)):
        m = pattern.search(text)
        if m:
            return make(m, base)
    return None


XML_DATE = re.compile(r"<(pubDate|published|updated|dc:date|a10:updated|date|issued|modified)"
                      r"(?:\s[^>]*)?>([^<]*)</\1>", re.S)


def rewrite(text, stamps, mapping):
    out, last = [], 0
    for s in sorted(stamps, key=lambda s: s.start):
        out.append(text[last:s.start])
        out.append(s.render(mapping(s.instant)))
        last = s.end
    out.append(text[last:])
    return "".join(out)


def window_mapping(stamps, ref, window_hours):
    """Shift so the newest date is an hour before ref; compress into window_hours if wider."""
    if not stamps:
        return lambda t: t
    newest = max(s.instant for s in stamps)
    oldest = min(s.instant for s in stamps)
    target = ref - dt.timedelta(hours=1)
    span = (newest - oldest).total_seconds()
    width = window_hours * 3600.0
    if span <= width:
        return lambda t: t + (target - newest)
    return lambda t: target - dt.timedelta(seconds=(newest - t).total_seconds() * width / span)


def shift_mapping(stamps, ref):
    if not stamps:
        return lambda t: t
    newest = max(s.instant for s in stamps)
    return lambda t: t + (ref - dt.timedelta(hours=1) - newest)


def kev_mapping(stamps, ref):
    """Whole days: the last 14 days of the catalogue spread over today and the two days before."""
    if not stamps:
        return lambda t: t
    newest = max(s.instant for s in stamps)
    today = dt.datetime(ref.year, ref.month, ref.day, tzinfo=UTC)

    def mapping(t):
        age = (newest - t).days
        return today - dt.timedelta(days=age * 3 // 14 if age < 14 else age)

    return mapping


def moved(data, ref, how, keys=None):
    """The document with its dates moved: the dates of its date elements, or the values of the
    given JSON keys. Bytes outside the dates are kept as they are."""
    text = data.decode("latin-1")
    pattern = XML_DATE if keys is None else re.compile(
        "|".join(r'"%s"\s*:\s*"([^"]*)"' % re.escape(k) for k in keys))
    stamps = []
    for m in pattern.finditer(text):
        group = max(i for i in range(1, pattern.groups + 1) if m.group(i) is not None)
        stamp = stamp_in(m.group(group), m.start(group))
        if stamp:
            stamps.append(stamp)
    if how == "kev":
        mapping = kev_mapping(stamps, ref)
    elif how == "shift":
        mapping = shift_mapping(stamps, ref)
    else:
        mapping = window_mapping(stamps, ref, how)
    return rewrite(text, stamps, mapping).encode("latin-1")


def as_author_feed(data):
    """A saved list of feed items served as the service answers: an object holding the list."""
    return b'{"feed":' + data + b'}' if data.lstrip().startswith(b"[") else data


# ---------------------------------------------------------------------------------------------
# What each round serves.

FEEDS = {
    # shipped source id: corpus document
    "cisa-advisories": "news/cyberdash_cybersecurity-advisories.xml",
    "ncsc-nl-advisories": "news/ncsc-nl_advisories_2026-11.xml",
    "bleepingcomputer": "news/cyberdash_bleepingcomputer.xml",
    "securityweek": "news/cyberdash_securityweek.xml",
    "databreaches-net": "news/cyberdash_databreaches.xml",
    "heise-security": "news/heise_newsticker_rdf.xml",
    "tweakers": "news/tweakers_nieuws_2026-11.xml",
}
# Publishers of the corpus that the shipped list does not follow, replayed as press feeds.
EXTRA_PRESS = [
    ("replay-checkpoint", "Check Point Blog", "news/checkpoint_blog_2026-11.xml"),
    ("replay-crowdstrike", "CrowdStrike Blog", "news/cyberdash_crowdstrike.xml"),
    ("replay-microsoft", "Microsoft Security Blog", "news/cyberdash_microsoftsecurity.xml"),
    ("replay-proofpoint", "Proofpoint News", "news/cyberdash_proofpoint.xml"),
    ("replay-sentinelone", "SentinelOne", "news/sentinelone_2026-11.xml"),
    ("replay-artificial-truth-atom", "Artificial truth", "news/dustri_artificial-truth_atom.xml"),
    ("replay-artificial-truth-rss", "Artificial truth", "news/dustri_artificial-truth_rss.xml"),
]
GNEWS = {
    "gnews-data-breach": "gnews/gnews_topstories_pt-BR_2026-03.xml",
    "gnews-ransomware": "gnews/gnews_topstories_ja_2024-02_prettified.xml",
    "gnews-cyberattack": "gnews/gnews_local-topic_pt-BR_2025-10.xml",
}
BLUESKY = {
    "bsky-troyhunt": "bluesky/telsky_getAuthorFeed_2024-11.json",
    "bsky-campuscodi": "bluesky/sunbear_bsky.app_feed-items_2026-05.json",
}
MASTODON = {"mastodon-gossithedog": "mastodon/mastodon.social_lissy93.rss"}

ROUNDS = [
    {
        "name": "2026 snapshot",
        "kev": "kev/kev_2026-07-23.json",
        "hibp": "hibp/hibp_breaches_2025-03.json",
        "ransomware": "ransomware/ransomwarelive_recentvictims_2025-05_pandas-NaN.json",
        "nvd": "all",
        "feeds": True,
    },
    {
        "name": "2025 snapshot",
        "kev": "kev/kev_2025-08-25_cisagov.json",
        "hibp": "hibp/hibp_breaches_2018-07_v2.json",
        "ransomware": "ransomware/ransomwatch_posts_2024-04.json",
        "nvd": None,
        "feeds": False,
    },
]


class Catalogue:
    """The documents of one round, dates moved, by request path."""

    def __init__(self, corpus, round_, ref):
        self.corpus, self.round, self.ref = corpus, round_, ref
        self.paths = {}
        self.bluesky = {}
        self.gnews = {}
        self.epss = self._epss_rows()
        self.ssvc = self._ssvc_records()
        self.ssvc_asked = []

    def read(self, rel):
        with open(os.path.join(self.corpus, rel), "rb") as f:
            return f.read()

    def add(self, path, rel, how, keys=None, content_type="application/xml"):
        self.paths[path] = (moved(self.read(rel), self.ref, how, keys), content_type)

    def without_nan(self, path):
        """The tracker dump went through pandas, which wrote bare NaN values; the service itself
        writes null."""
        body, content_type = self.paths[path]
        body = re.sub(rb"(:\s*)NaN(?=\s*[,}\]])", rb"\1null", body)
        self.paths[path] = (body, content_type)

    def _epss_rows(self):
        rows = {}
        for name in sorted(os.listdir(os.path.join(self.corpus, "epss"))):
            doc = json.loads(self.read("epss/" + name))
            for row in doc.get("data", []):
                rows[row["cve"].upper()] = row
        return rows

    def _ssvc_records(self):
        """The CVE records of ssvc/, by the CVE id of their file name."""
        folder = os.path.join(self.corpus, "ssvc")
        if not os.path.isdir(folder):
            return {}
        return {name[:-5].upper(): self.read("ssvc/" + name)
                for name in sorted(os.listdir(folder)) if name.upper().startswith("CVE-")
                and name.endswith(".json")}

    def nvd_answer(self):
        vulns, seen = [], set()
        for name in sorted(os.listdir(os.path.join(self.corpus, "nvd"))):
            doc = json.loads(moved(self.read("nvd/" + name), self.ref, 22, ["published"]))
            for v in doc.get("vulnerabilities", []):
                cve = v.get("cve", {}).get("id")
                if cve and cve not in seen:
                    seen.add(cve)
                    vulns.append(v)
        return json.dumps({"resultsPerPage": len(vulns), "startIndex": 0,
                           "totalResults": len(vulns), "format": "NVD_CVE", "version": "2.0",
                           "vulnerabilities": vulns}).encode()


def make_handler(catalogue):
    class Handler(http.server.BaseHTTPRequestHandler):
        def answer(self, body, content_type):
            self.send_response(200)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            query = urllib.parse.parse_qs(url.query)
            if url.path == "/data/v1/epss":
                wanted = [c.upper() for c in ",".join(query.get("cve", [])).split(",") if c]
                rows = [catalogue.epss[c] for c in wanted if c in catalogue.epss]
                body = {"status": "OK", "status-code": 200, "version": "1.0", "total": len(rows),
                        "offset": 0, "limit": 100, "data": rows}
                return self.answer(json.dumps(body).encode(), "application/json")
            if url.path.startswith("/api/cve/"):
                cve = urllib.parse.unquote(url.path[len("/api/cve/"):]).upper()
                catalogue.ssvc_asked.append(cve)
                if cve in catalogue.ssvc:
                    return self.answer(catalogue.ssvc[cve], "application/json")
                return self.send_error(404)
            if url.path == "/xrpc/app.bsky.feed.getAuthorFeed":
                found = catalogue.bluesky.get(query.get("actor", [""])[0])
                if found:
                    return self.answer(found, "application/json")
            if url.path == "/rss/search":
                found = catalogue.gnews.get(query.get("q", [""])[0])
                if found:
                    return self.answer(found, "application/rss+xml")
            if url.path in catalogue.paths:
                return self.answer(*catalogue.paths[url.path])
            self.send_error(404)

        def log_message(self, *args):
            pass

    return Handler


def build_round(catalogue, shipped, origin, oddfeeds):
    """Serves the round's documents and returns (sources.json, extra feed URLs)."""
    r = catalogue.round
    entries = []
    by_id = {e["id"]: e for e in shipped["sources"]}
    catalogue.add("/sites/default/files/feeds/known_exploited_vulnerabilities.json", r["kev"],
                  "kev", ["dateAdded"], "application/json")
    entries.append(by_id["cisa-kev"])
    catalogue.add("/api/v3/breaches", r["hibp"], "shift", ["AddedDate"], "application/json")
    entries.append(by_id["hibp"])
    catalogue.add("/v2/recentvictims", r["ransomware"], 70, ["discovered"], "application/json")
    catalogue.without_nan("/v2/recentvictims")
    entries.append(by_id["ransomware-live"])
    if r["nvd"]:
        catalogue.paths["/rest/json/cves/2.0"] = (catalogue.nvd_answer(), "application/json")
        entries.append(by_id["nvd-critical"])
    extra = []
    if r["feeds"]:
        for sid, rel in FEEDS.items():
            catalogue.add("/feed/" + sid, rel, 70)
            entries.append(dict(by_id[sid], url=origin + "/feed/" + sid))
        for sid, name, rel in EXTRA_PRESS:
            catalogue.add("/feed/" + sid, rel, 70)
            entries.append({"id": sid, "name": name, "type": "rss", "tier": "press",
                            "url": origin + "/feed/" + sid})
        for sid, rel in GNEWS.items():
            entry = by_id[sid]
            catalogue.gnews[entry["query"]] = moved(catalogue.read(rel), catalogue.ref, 70)
            entries.append(entry)
        for sid, rel in BLUESKY.items():
            entry = by_id[sid]
            catalogue.bluesky[entry["handle"]] = as_author_feed(
                moved(catalogue.read(rel), catalogue.ref, 70, ["createdAt"]))
            entries.append(entry)
        for sid, rel in MASTODON.items():
            entry = dict(by_id[sid], instance=origin.split("//", 1)[1])
            catalogue.add("/@" + entry["user"] + ".rss", rel, 70)
            entries.append(entry)
        for rel in oddfeeds:
            path = "/extra/" + urllib.parse.quote(rel)
            catalogue.add(path, "oddfeeds/" + rel, 70)
            extra.append(origin + path)
    endpoints = {k: origin for k in ("cisa", "nvd", "nvdSite", "epss", "hibp", "hibpSite",
                                     "ransomware", "ransomwareSite", "googleNews", "bluesky",
                                     "blueskySite")}
    endpoints["mastodonScheme"] = "http"
    endpoints["ssvc"] = origin + "/api/cve"
    config = {"publisherAllowlist": shipped["publisherAllowlist"], "sources": entries,
              "endpoints": endpoints}
    if "ransomwareTrackerName" in shipped:
        config["ransomwareTrackerName"] = shipped["ransomwareTrackerName"]
    return config, extra


# ---------------------------------------------------------------------------------------------
# Running the rounds.


def run_round(args, round_, ref, oddfeeds):
    work = tempfile.mkdtemp(prefix="korvane-replay-")
    try:
        bundle = os.path.join(work, os.path.basename(args.bundle.rstrip("/")))
        shutil.copytree(args.bundle, bundle)
        sources_path = os.path.join(bundle, "Resources", "config", "sources.json")
        with open(sources_path) as f:
            shipped = json.load(f)
        catalogue = Catalogue(args.corpus, round_, ref)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), make_handler(catalogue))
        server.daemon_threads = True
        origin = "http://127.0.0.1:%d" % server.server_address[1]
        config, extra = build_round(catalogue, shipped, origin, oddfeeds)
        with open(sources_path, "w") as f:
            json.dump(config, f, indent=1)
        data = os.path.join(work, "data")
        os.makedirs(os.path.join(data, "Korvane"))
        settings = {"homeCountry": args.home, "alsoWatch": [], "extraFeeds": extra,
                    "onboarded": True}
        with open(os.path.join(data, "Korvane", "settings.json"), "w") as f:
            json.dump(settings, f)
        thread = threading.Thread(target=server.serve_forever, daemon=True)
        thread.start()
        env = dict(os.environ, KORVANE_BUNDLE=bundle, XDG_DATA_HOME=data)
        try:
            scan = subprocess.run([args.korvane, "scan", "--json"], env=env, check=True,
                                  capture_output=True, text=True)
            # A second scan within the cache time asks for no record again.
            first_asked = len(catalogue.ssvc_asked)
            subprocess.run([args.korvane, "scan", "--json"], env=env, check=True,
                           capture_output=True, text=True)
        finally:
            server.shutdown()
        result = json.loads(scan.stdout)
        result["ssvcAsked"] = [first_asked, len(catalogue.ssvc_asked) - first_asked]
        with open(os.path.join(data, "Korvane", "events.json")) as f:
            stored = json.load(f)
        raw = stored.get("raw", [])
        # After one scan the history holds every incident built from the window; "events" only
        # those updated in the last 24 hours (or pinned).
        result["incidents"] = stored.get("history", [])
        if args.dump:
            with open(args.dump + "." + round_["name"].split()[0] + ".json", "w") as f:
                json.dump({"incidents": result["incidents"], "raw": raw}, f, indent=1)
        views = {}
        if raw:
            raw_path = os.path.join(work, "raw.json")
            with open(raw_path, "w") as f:
                json.dump(raw, f)
            now = ref.strftime("%Y-%m-%dT%H:%M:%SZ")
            for home in args.also_home:
                out = subprocess.run([args.korvane, "score", raw_path, "--json", "--now", now,
                                      "--home", home, "--watch", ""], env=env, check=True,
                                     capture_output=True, text=True)
                views[home] = json.loads(out.stdout)
        return result, len(raw), views
    finally:
        shutil.rmtree(work, ignore_errors=True)


# ---------------------------------------------------------------------------------------------
# The report.


def severity_of(event):
    return event["breakdown"]["severity"]


def counts(events):
    c = [0, 0, 0, 0]
    for e in events:
        c[severity_of(e)] += 1
    return c


def count_line(c):
    return " · ".join("%s %d" % (SEVERITIES[i], c[i]) for i in (3, 2, 1, 0))


def md(text):
    return text.replace("|", "\\|").replace("\n", " ")


def incident_rows(events, limit=None):
    rows = ["| Score | Headline | Why | Sources |", "|---|---|---|---|"]
    chosen = events if limit is None else events[:limit]
    for e in chosen:
        b = e["breakdown"]
        names = sorted({s["sourceName"] for s in e["sources"]})
        rows.append("| %.0f | %s | %s | %s |" % (b["total"], md(e["headline"][:140]),
                                                md(b["whyLine"]), md(", ".join(names))))
    return rows


# CISA's Coordinator tree at medium mission and well-being impact, as the program decides it.
SSVC_DECISIONS = {
    ("active", "yes", "total"): "Act", ("active", "yes", "partial"): "Attend",
    ("active", "no", "total"): "Attend", ("poc", "yes", "total"): "Track*",
    ("poc", "no", "total"): "Track*",
}


def ssvc_rows(events):
    """(decision, CVE, incident) for every CVE of an incident whose items carry CISA's decision."""
    rows = []
    for e in events:
        seen = set()
        for item in e["sources"]:
            meta = item.get("meta", {})
            cve = meta.get("cve", "").upper()
            if "ssvc" in meta and cve and cve not in seen:
                seen.add(cve)
                points = tuple(meta["ssvc"].lower().split(","))
                rows.append((SSVC_DECISIONS.get(points, "Track"), cve, e))
    return rows


def ssvc_section(result, events):
    kev = [e for e in events if any(s["sourceID"] == "cisa-kev" for s in e["sources"])]
    decided = ssvc_rows(events)
    kev_decided = {id(e) for _, _, e in decided if e in kev}
    first, second = result.get("ssvcAsked", [0, 0])
    lines = ["### CISA SSVC", "",
             "%d records asked for by the scan, %d by a second scan right after it; %d of %d "
             "KEV-driven incidents carry a decision." % (first, second, len(kev_decided), len(kev)),
             ""]
    if decided:
        lines += ["| Decision | CVE | Severity | Headline |", "|---|---|---|---|"]
        for decision, cve, e in decided:
            lines.append("| %s | %s | %s | %s |" % (decision, cve, SEVERITIES[severity_of(e)],
                                                   md(e["headline"][:120])))
        lines.append("")
    return lines


def by_total(events):
    return sorted(events, key=lambda e: (-e["breakdown"]["total"], e["id"]))


def sample(events, n):
    """Up to n incidents, taken in turn from each source's best remaining one, so that one busy
    source (the ransomware tracker) does not fill the sample; shown in score order."""
    queues = {}
    for e in events:
        queues.setdefault(e["sources"][0]["sourceName"], []).append(e)
    picked = []
    while len(picked) < n and any(queues.values()):
        for name in sorted(queues, key=lambda k: -queues[k][0]["breakdown"]["total"]
                           if queues[k] else 0):
            if queues[name] and len(picked) < n:
                picked.append(queues[name].pop(0))
    return by_total(picked)


# Headline words of marketing, housekeeping and opinion: such incidents must stay Low.
PROMO = re.compile(r"webinar|podcast|livestream|sponsored|\blaunches\b|unveils|named a leader|"
                   r"magic quadrant|raises \$|funding round|opinion|op-ed|commentary|editorial|"
                   r"interview|review:|week in review|how to|tutorial|round-?up|newsletter|"
                   r"the good, the bad", re.I)


def write_report(path, args, ref, results):
    lines = ["# Corpus replay report", ""]
    lines += ["Produced by `scripts/replay-corpus.sh` on %s (UTC) from the documents in "
              "`../shared/corpus/`, served on loopback to the real sources of a scan "
              "(`korvane scan --json`, shipped source entries with loopback addresses) and scored "
              "with the bundled rules and entities. Home country %s, no watched countries; each "
              "round ends with the same items scored for a home in %s (`korvane score`)." %
              (ref.strftime("%Y-%m-%d %H:%M"), args.home, ", ".join(args.also_home) or "-"),
              "",
              "- The 2026 round serves the newest KEV catalogue and breach list, the ransomware "
              "tracker dump, every NVD page (merged), the news, Google News, Bluesky and Mastodon "
              "documents, publishers the shipped list does not follow as press feeds, and the odd "
              "feeds as the user's own feeds. The 2025 round serves the older catalogue, breach list "
              "and tracker dump. The catalogue of 2026-07-21 differs from that of 2026-07-23 by two "
              "entries and is not served.",
              "- Dates were moved into the scan's windows: every news, social, tracker and NVD item "
              "lands inside them (documents spanning more than three days are compressed), the "
              "catalogue's last 14 days are spread over 3, the breach lists are only shifted. So "
              "the KEV and tracker shares are larger than one real scan would show.",
              "- The tracker dump went through pandas, which wrote bare NaN values; they are served "
              "as null, as the service writes them. A Bluesky document saved as the bare list of "
              "feed items is served inside the object the service answers with.",
              "- Incidents are those of the window (the history after one scan); the screen shows "
              "only those updated in the last 24 hours and the Critical ones.", ""]
    total = [0, 0, 0, 0]
    for name, (result, _, _) in results:
        for i, n in enumerate(counts(result["incidents"])):
            total[i] += n
    lines += ["## Incidents per severity", "", "| Round | Critical | High | Medium | Low | Raw items |",
              "|---|---|---|---|---|---|"]
    for name, (result, raw, _) in results:
        c = counts(result["incidents"])
        lines.append("| %s | %d | %d | %d | %d | %d |" % (name, c[3], c[2], c[1], c[0], raw))
    lines.append("| **All** | **%d** | **%d** | **%d** | **%d** | |" %
                 (total[3], total[2], total[1], total[0]))
    lines.append("")
    for name, (result, raw, views) in results:
        events = by_total(result["incidents"])
        statuses = result["statuses"]
        ok = [s for s in statuses if s["ok"]]
        failed = [s for s in statuses if not s["ok"]]
        lines += ["## %s" % name, ""]
        lines.append("%d sources answered, %d failed; %d raw items in the window; %d incidents: "
                     "%s. On screen after the scan (the others are older than 24 hours): %d." %
                     (len(ok), len(failed), raw, len(events), count_line(counts(events)),
                      len(result["events"])))
        lines.append("")
        fed = [s for s in ok if s["itemCount"] > 0 and not s["id"].startswith("extra:")]
        if fed:
            lines.append("Items per source: " + ", ".join(
                "%s %d" % (s["name"], s["itemCount"]) for s in fed) + ".")
            lines.append("")
        extras = [s for s in statuses if s["id"].startswith("extra:")]
        if extras:
            lines.append("Odd feeds (as the user's own feeds): %d read, %d failed, %d items." % (
                sum(1 for s in extras if s["ok"]), sum(1 for s in extras if not s["ok"]),
                sum(s["itemCount"] for s in extras)))
            lines.append("")
        listed = [s for s in failed if not s["id"].startswith("extra:")]
        for s in listed:
            lines.append("- %s failed: %s" % (s["name"], md(s.get("lastError") or "")))
        if listed:
            lines.append("")
        lines += ssvc_section(result, events)
        promo = [e for e in events if severity_of(e) > 0 and PROMO.search(e["headline"])]
        lines.append("Marketing, round-up or opinion headlines above Low: %s." %
                     ("none" if not promo else "; ".join(md(e["headline"]) for e in promo)))
        lines.append("")
        for sev, title in ((3, "Critical"), (2, "High")):
            chosen = [e for e in events if severity_of(e) == sev]
            lines += ["### %s (%d)" % (title, len(chosen)), ""]
            lines += incident_rows(chosen) if chosen else ["None."]
            lines.append("")
        for sev, title in ((1, "Medium"), (0, "Low")):
            chosen = [e for e in events if severity_of(e) == sev]
            picked = sample(chosen, 12)
            lines += ["### %s (%d; %d shown, the best of each source in turn)" %
                      (title, len(chosen), len(picked)), ""]
            lines += incident_rows(picked) if picked else ["None."]
            lines.append("")
        for home, view in views.items():
            view = by_total(view)
            lines += ["### The same items for a user at home in %s" % home, "",
                      count_line(counts(view)) + " (`korvane score --home %s` over the raw items "
                      "of the scan)." % home, ""]
            top = [e for e in view if severity_of(e) >= 2]
            if top:
                lines += incident_rows(top)
                lines.append("")
    with open(path, "w") as f:
        f.write("\n".join(lines).rstrip() + "\n")
    return total


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--korvane", required=True)
    parser.add_argument("--bundle", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--report", required=True)
    parser.add_argument("--home", default="AU")
    parser.add_argument("--dump", help="also write each round's incidents and raw items to "
                        "DUMP.<round>.json")
    parser.add_argument("--also-home", action="append", default=[],
                        help="also score each round's raw items for this home country")
    args = parser.parse_args()
    ref = dt.datetime.now(UTC).replace(microsecond=0)
    odd_root = os.path.join(args.corpus, "oddfeeds")
    oddfeeds = sorted(os.path.relpath(os.path.join(d, f), odd_root)
                      for d, _, files in os.walk(odd_root) for f in files)
    results = []
    for round_ in ROUNDS:
        results.append((round_["name"], run_round(args, round_, ref, oddfeeds)))
    total = write_report(args.report, args, ref, results)
    print("%s → %s" % (count_line(total), args.report))


if __name__ == "__main__":
    sys.exit(main())
