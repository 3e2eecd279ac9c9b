#!/usr/bin/env python3
"""Deterministic benchmark corpus for the Deflate and archive benchmarks.

usage: bench/make-corpus.py [-o OUTDIR] [CLASS ...]
  CLASS: text binary compressed pathological practical prose all   (default: all)
         and the folder shapes many, huge and large (made only when named)
  OUTDIR default: $TMPDIR/bench-corpus

Every class is rebuilt from scratch into OUTDIR/CLASS and can be used on its
own; 'practical' (a realistic answer folder with Japanese names) is put
together from the text and compressed classes and builds them first when they
are missing; 'prose' is plain Japanese prose (memos, reports, minutes) in CP932
with CR LF and in UTF-8, generated from bench/ja_prose.py.

Determinism: files are picked from the machine's Debian packages by fixed
rules (fixed package lists, sorted C-locale paths, per-source byte caps,
content de-duplication); generated files come from fixed seeds (Python
random.random() only, whose sequence is stable across Python versions, and
SHAKE-256 for random bytes). The bytes of zlib-made members (office ZIPs,
generated PNGs) depend on the zlib build, and those of the generated JPEGs
on ImageMagick's. OUTDIR/MANIFEST-CLASS.sha256 lists sha256/size/path for
each class and OUTDIR/SOURCES-CLASS.txt the package versions it was taken
from; the last line printed per class is a digest of its manifest: equal
digests mean an identical corpus.
"""
import os, sys, stat, hashlib, gzip, zlib, struct, zipfile, subprocess, shutil, json

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ja_prose

os.environ["LC_ALL"] = "C"
args = sys.argv[1:]
OUT = os.path.join(os.environ.get("TMPDIR", "/tmp"), "bench-corpus")
if args[:1] == ["-o"]:
    OUT, args = args[1], args[2:]
req = args or ["all"]
# Folder shapes for the archive benchmarks, made only when named: many small
# files (MANY_FILES, default 10,000), one large file (HUGE_MIB, default
# 1024) of half text, and two files of LARGE_MIB (default 100) each, half
# text and half random bytes.
SHAPES = ["many", "huge", "large"]
os.makedirs(OUT, exist_ok=True)
ALL = ["text", "binary", "compressed", "pathological"]
if "all" in req:
    req = ALL + ["practical", "prose"] + [c for c in req if c != "all"]
for c in req:
    if c not in ALL + ["practical", "prose"] + SHAPES:
        sys.exit("unknown class: %s (expected %s)" % (c, " ".join(ALL + ["practical", "prose", "all"] + SHAPES)))

KiB, MiB = 1 << 10, 1 << 20
DATE = (2024, 4, 1, 9, 0, 0)

# ---------------------------------------------------------------- helpers
class Rng:
    """Deterministic choices built on random.random() only (stable sequence)."""
    def __init__(self, seed):
        import random
        self.r = random.Random(seed)
    def f(self):
        return self.r.random()
    def i(self, lo, hi):            # inclusive
        return lo + int(self.r.random() * (hi - lo + 1))
    def c(self, seq):
        return seq[int(self.r.random() * len(seq))]

def regular(p):
    try:
        st = os.lstat(p)
    except OSError:
        return None
    return st.st_size if stat.S_ISREG(st.st_mode) else None

def walk_sorted(root):
    out = []
    for dp, dns, fns in os.walk(root):
        dns.sort()
        for f in fns:
            out.append(os.path.join(dp, f))
    return sorted(out)

def dpkg_files(pkg):
    try:
        r = subprocess.run(["dpkg-query", "-L", pkg], capture_output=True, text=True)
    except FileNotFoundError:
        return []
    return sorted(set(l for l in r.stdout.splitlines() if l.startswith("/"))) if r.returncode == 0 else []

def dpkg_version(pkg):
    r = subprocess.run(["dpkg-query", "-W", "-f=${Version}", pkg], capture_output=True, text=True)
    return r.stdout.strip() if r.returncode == 0 and r.stdout.strip() else "MISSING"

class Sink:
    """Writes one class; de-duplicates content; keeps per-group byte totals."""
    def __init__(self, cls):
        self.cls = cls
        self.root = os.path.join(OUT, cls)
        if os.path.exists(self.root):
            shutil.rmtree(self.root)
        os.makedirs(self.root)
        self.seen = set()
        self.groups = {}
        self.sources = []
    def put(self, rel, data, group):
        h = hashlib.sha256(data).digest()
        if h in self.seen:
            return False
        self.seen.add(h)
        dst = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        with open(dst, "wb") as fh:
            fh.write(data)
        os.utime(dst, (1711929600, 1711929600))   # 2024-04-01, fixed mtime
        n, b = self.groups.get(group, (0, 0))
        self.groups[group] = (n + 1, b + len(data))
        return True
    def gbytes(self, group):
        return self.groups.get(group, (0, 0))[1]
    def finish(self):
        for dp, dns, fns in os.walk(self.root, topdown=False):
            os.utime(dp, (1711929600, 1711929600))     # fixed directory mtimes too
        rows = []
        for p in walk_sorted(self.root):
            with open(p, "rb") as fh:
                d = fh.read()
            rows.append("%s  %d  %s" % (hashlib.sha256(d).hexdigest(), len(d), os.path.relpath(p, self.root)))
        man = "\n".join(rows) + "\n"
        with open(os.path.join(OUT, "MANIFEST-%s.sha256" % self.cls), "w") as fh:
            fh.write(man)
        with open(os.path.join(OUT, "SOURCES-%s.txt" % self.cls), "w") as fh:
            fh.write("\n".join(self.sources) + "\n")
        tot_n = sum(n for n, _ in self.groups.values())
        tot_b = sum(b for _, b in self.groups.values())
        print("== %-12s %5d files %12d bytes (%6.1f MiB)  %s" % (self.cls, tot_n, tot_b, tot_b / MiB, self.root))
        for g in sorted(self.groups):
            n, b = self.groups[g]
            print("   %-26s %5d files %12d bytes (%6.2f MiB)" % (g, n, b, b / MiB))
        print("   manifest digest %s" % hashlib.sha256(man.encode()).hexdigest()[:16])
        return tot_b

def take(sink, paths, group, cap, dest, minsize=1, maxsize=64 * MiB, pred=None, xform=None, skip_total=None):
    """Copy files from sorted `paths` until group bytes reach cap."""
    for p in paths:
        if sink.gbytes(group) >= cap:
            break
        sz = regular(p)
        if sz is None or sz < minsize or sz > maxsize:
            continue
        try:
            with open(p, "rb") as fh:
                data = fh.read()
        except OSError:
            continue
        if pred and not pred(p, data):
            continue
        if xform:
            r = xform(p, data)
            if r is None:
                continue
            rel, data = r
        else:
            rel = dest(p)
        if len(data) < minsize:
            continue
        sink.put(rel, data, group)

# ---------------------------------------------------------------- vocabulary
SEI = "佐藤 鈴木 高橋 田中 伊藤 渡辺 山本 中村 小林 加藤 吉田 山田 佐々木 山口 松本 井上 木村 林 斎藤 清水 山崎 森 池田 橋本 阿部 石川 山下 中島 石井 小川 前田 岡田 長谷川 藤田 後藤 近藤 村上 遠藤 青木 坂本".split()
MEI = "大翔 蓮 陽翔 湊 樹 悠真 朝陽 結翔 陽葵 凛 芽依 葵 結菜 紬 澪 美咲 花子 太郎 一郎 健太 翔太 直樹 由美 恵子 真由美 裕子 明美 拓海 颯 優斗".split()
KANA = "サトウ スズキ タカハシ タナカ イトウ ワタナベ ヤマモト ナカムラ コバヤシ カトウ ヨシダ ヤマダ ササキ ヤマグチ マツモト イノウエ キムラ ハヤシ サイトウ シミズ".split()
PREF = "北海道 青森県 岩手県 宮城県 秋田県 山形県 福島県 茨城県 栃木県 群馬県 埼玉県 千葉県 東京都 神奈川県 新潟県 富山県 石川県 福井県 山梨県 長野県 岐阜県 静岡県 愛知県 三重県 滋賀県 京都府 大阪府 兵庫県 奈良県 和歌山県 鳥取県 島根県 岡山県 広島県 山口県 徳島県 香川県 愛媛県 高知県 福岡県 佐賀県 長崎県 熊本県 大分県 宮崎県 鹿児島県 沖縄県".split()
CITY = "中央区 北区 南区 西区 東区 緑区 青葉区 若葉区 港区 旭区 栄町 本町 駅前 新町 桜台 富士見 朝日町 春日 八幡 大和".split()
ITEM = "ボールペン(黒) ノート A4 クリアファイル 付箋 ホチキス 電卓 USBメモリ 32GB マウス キーボード モニター 27型 プリンタ用紙 トナー ＬＡＮケーブル ヘッドセット ウェブカメラ 延長コード 外付けSSD ＵＳＢハブ ラベルシール 封筒 角形2号".split()
FRAG = ("本研究では 実験の結果 表計算ソフトを用いて 集計した データを 分析し 以下のように まとめた 売上高は 前年同期比で 増加した 一方で 費用も 増えており 利益率は 低下した "
        "課題 について 検討する 必要がある 図1に示すように グラフから 読み取れる 傾向は 明らかである しかし 例外的な 値も 含まれている ため 注意が必要だ "
        "関数 SUM と AVERAGE を 使用し 条件付き書式で 強調した ピボットテーブル により 部門別の 合計を 求めた 解答 問題 設問 選択肢 正解 採点 基準 評価 "
        "ホームページ を 作成し スタイルシート で レイアウトを 整えた リンク 画像 見出し 段落 表 フォーム 送信 ボタン 文書 の 体裁 を 整え 印刷 プレビュー で 確認 した").split()
EN = ("the of and to in is that for it as with was on be by this are from or an which data result table figure value system method using based model analysis test file "
      "report section shows average total sales cost profit margin quarter region department score answer question page style layout image link form button").split()
COMMENT = ["特になし", "遅刻1回", "再試験対象", "追試験済み", "欠席届提出", "要確認", "優秀", "提出物未提出あり", "", "", ""]

def ja_sentence(r, lo=6, hi=16):
    return "".join(r.c(FRAG) for _ in range(r.i(lo, hi))) + r.c(["。", "。", "。", "、", "。"])

def en_sentence(r, lo=6, hi=18):
    w = [r.c(EN) for _ in range(r.i(lo, hi))]
    return " ".join(w).capitalize() + "."

def name(r):
    return r.c(SEI) + " " + r.c(MEI)

# ---------------------------------------------------------------- generators
def gen_csv_scores(r, target):
    rows = ["\ufeff受験番号,氏名,フリガナ,性別,生年月日,都道府県,国語,数学,英語,理科,社会,合計,判定,備考"]
    size, k = 0, 0
    while size < target:
        k += 1
        sc = [r.i(12, 100) for _ in range(5)]
        t = sum(sc)
        line = "%08d,%s,%s,%s,%04d/%02d/%02d,%s,%s,%d,%s,%s" % (
            20240000 + k, name(r), r.c(KANA), r.c(["男", "女"]), r.i(1985, 2008), r.i(1, 12), r.i(1, 28),
            r.c(PREF), ",".join(map(str, sc)), t, "合格" if t >= 300 else "不合格", r.c(COMMENT))
        rows.append(line)
        size += len(line.encode("utf-8")) + 1
    return ("\n".join(rows) + "\n").encode("utf-8")

def gen_csv_orders_cp932(r, target):
    rows = ["注文番号,注文日,顧客名,郵便番号,住所,商品名,数量,単価,金額,担当"]
    size, k = 0, 0
    while size < target:
        k += 1
        q, u = r.i(1, 40), r.c([98, 120, 150, 380, 500, 980, 1280, 2480, 4980, 12800, 39800])
        line = "A%07d,2024-%02d-%02d,%s,%03d-%04d,%s%s%d-%d-%d,%s,%d,%d,%d,%s" % (
            k, r.i(1, 12), r.i(1, 28), name(r), r.i(100, 999), r.i(0, 9999), r.c(PREF), r.c(CITY),
            r.i(1, 9), r.i(1, 30), r.i(1, 20), r.c(ITEM), q, u, q * u, r.c(SEI))
        rows.append(line)
        size += len(line.encode("cp932")) + 2
    return ("\r\n".join(rows) + "\r\n").encode("cp932")

def gen_csv_sensor(r, target):
    rows = ["timestamp,sensor_id,temperature_c,humidity_pct,pressure_hpa,voltage_v,status"]
    size, k, temp, hum = 0, 0, 21.5, 45.0
    while size < target:
        temp += (r.f() - 0.5) * 0.2
        hum += (r.f() - 0.5) * 0.5
        line = "2024-04-%02dT%02d:%02d:%02d,S%03d,%.2f,%.1f,%.1f,%.3f,%s" % (
            1 + k // 86400 % 28, k // 3600 % 24, k // 60 % 60, k % 60, r.i(1, 24), temp, hum,
            1013.25 + (r.f() - 0.5) * 8, 3.3 + (r.f() - 0.5) * 0.05, r.c(["OK", "OK", "OK", "OK", "WARN"]))
        rows.append(line)
        size += len(line) + 1
        k += 7
    return ("\n".join(rows) + "\n").encode("ascii")

def gen_css(r, n):
    parts = [":root{--main:#1a4f8b;--accent:#e8770e;--bg:#fafafa}\nbody{margin:0;font-family:\"Hiragino Kaku Gothic ProN\",\"Meiryo\",sans-serif;background:var(--bg);color:#222;line-height:1.7}\n"]
    props = ["margin", "padding", "color", "background-color", "font-size", "font-weight", "border", "border-radius", "display", "width", "max-width", "line-height", "text-align", "box-shadow", "transition", "grid-template-columns", "gap", "flex-wrap"]
    vals = ["0", "auto", "1rem", "0.5em 1em", "#333", "#fff", "var(--main)", "var(--accent)", "bold", "1px solid #ccc", "4px", "flex", "grid", "block", "none", "100%", "960px", "1.5", "center", "0 2px 6px rgba(0,0,0,.15)", "all .2s ease", "repeat(3,1fr)", "12px", "wrap"]
    sels = ["header", "nav", "main", "footer", "section", "article", "aside", ".card", ".btn", ".btn-primary", ".table", ".note", ".badge", ".grid", ".menu li", ".menu a:hover", "h1", "h2", "h3", "p", "table th", "table td", "form label", "input[type=text]", ".answer", ".question"]
    for k in range(n):
        body = ";".join("%s:%s" % (r.c(props), r.c(vals)) for _ in range(r.i(2, 7)))
        parts.append("%s%s{%s}\n" % (r.c(sels), "" if k % 3 else "-%d" % k, body))
        if k % 40 == 0:
            parts.append("@media (max-width:%dpx){%s{%s:%s}}\n" % (r.c([480, 640, 768, 1024]), r.c(sels), r.c(props), r.c(vals)))
    return "".join(parts).encode()

def gen_js(r, nfunc):
    out = ["'use strict';\n/* app.js -- generated */\n"]
    for k in range(nfunc):
        a, b = r.c(["items", "rows", "list", "data", "answers"]), r.c(["i", "j", "k", "idx"])
        out.append(
            "function handle%s%d(%s, opts) {\n  const result = [];\n  for (let %s = 0; %s < %s.length; %s++) {\n"
            "    const v = %s[%s];\n    if (v && v.%s %s %d) {\n      result.push({ id: v.id, label: '%s', score: v.score * %d });\n    }\n  }\n"
            "  if (opts && opts.sort) { result.sort((x, y) => y.score - x.score); }\n  console.log('%s', result.length);\n  return result;\n}\n\n" % (
                r.c(["Click", "Submit", "Load", "Render", "Update", "Filter", "Sort"]), k, a, b, b, a, b, a, b,
                r.c(["score", "count", "value", "total"]), r.c(["<", ">", ">=", "==="]), r.i(0, 100),
                r.c(EN), r.i(1, 9), ja_sentence(r, 2, 4)))
    out.append("document.addEventListener('DOMContentLoaded', () => {\n")
    for k in range(0, nfunc, 7):
        out.append("  document.querySelector('#btn%d')?.addEventListener('click', e => handleClick%d(window.appData || [], {sort: true}));\n" % (k, k))
    out.append("});\n")
    return "".join(out).encode()

def gen_html(r, title, nsec, css, js):
    h = ['<!DOCTYPE html>\n<html lang="ja">\n<head>\n<meta charset="UTF-8">\n<meta name="viewport" content="width=device-width, initial-scale=1">\n<title>%s</title>\n' % title]
    for c in css:
        h.append('<link rel="stylesheet" href="%s">\n' % c)
    h.append('</head>\n<body>\n<header class="site-header"><h1>%s</h1>\n<nav><ul class="menu">' % title)
    for k in range(8):
        h.append('<li><a href="page-%03d.html">%s</a></li>' % (k + 1, r.c(FRAG)))
    h.append('</ul></nav></header>\n<main>\n')
    for s in range(nsec):
        h.append('<section id="sec%d" class="card">\n<h2>%s</h2>\n' % (s, ja_sentence(r, 2, 4)))
        for _ in range(r.i(2, 5)):
            h.append('<p>%s %s</p>\n' % (ja_sentence(r), en_sentence(r) if r.f() < 0.3 else ""))
        if r.f() < 0.4:
            h.append('<table class="table">\n<tr><th>項目</th><th>数量</th><th>金額</th></tr>\n')
            for _ in range(r.i(3, 12)):
                q, u = r.i(1, 30), r.i(100, 9800)
                h.append('<tr><td>%s</td><td>%d</td><td>&yen;%s</td></tr>\n' % (r.c(ITEM), q, format(q * u, ",")))
            h.append('</table>\n')
        if r.f() < 0.2:
            h.append('<img src="../images/fig%d.png" alt="%s" width="640" height="480">\n' % (r.i(1, 9), r.c(FRAG)))
        h.append('</section>\n')
    h.append('</main>\n<footer><p>&copy; 2024 %s</p></footer>\n' % name(r))
    for j in js:
        h.append('<script src="%s"></script>\n' % j)
    h.append('</body>\n</html>\n')
    return "".join(h).encode("utf-8")

def png_bytes(w, h, seed, noise_bits):
    """Photo-like RGB PNG: smooth gradients plus pseudo-random noise."""
    noise = hashlib.shake_256(b"png-noise-" + seed).digest(w * h * 3)
    mask = (1 << noise_bits) - 1
    raw = bytearray()
    for y in range(h):
        raw.append(1)                      # filter: Sub
        row = bytearray(w * 3)
        base = y * w * 3
        for x in range(w):
            o = x * 3
            row[o] = (x * 255 // w + (noise[base + o] & mask)) & 255
            row[o + 1] = (y * 255 // h + (noise[base + o + 1] & mask)) & 255
            row[o + 2] = ((x + y) * 128 // (w + h) + 64 + (noise[base + o + 2] & mask)) & 255
        sub = bytearray(row)
        for i in range(len(row) - 1, 2, -1):
            sub[i] = (row[i] - row[i - 3]) & 255
        raw += sub
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))

CT_HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'

def zip_write(members):
    bio = __import__("io").BytesIO()
    with zipfile.ZipFile(bio, "w") as z:
        for name_, data in members:
            zi = zipfile.ZipInfo(name_, DATE)
            zi.compress_type = zipfile.ZIP_DEFLATED
            zi.external_attr = 0o644 << 16
            z.writestr(zi, data)
    return bio.getvalue()

def core_xml(r, title):
    return (CT_HEAD + '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" '
            'xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><dc:title>%s</dc:title><dc:creator>%s</dc:creator>'
            '<dcterms:created xsi:type="dcterms:W3CDTF">2024-04-01T09:00:00Z</dcterms:created></cp:coreProperties>' % (title, name(r))).encode()

def rels(items):
    s = CT_HEAD + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    for rid, typ, tgt in items:
        s += '<Relationship Id="%s" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/%s" Target="%s"/>' % (rid, typ, tgt)
    return (s + '</Relationships>').encode()

def content_types(overrides, media=True):
    s = (CT_HEAD + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>')
    if media:
        s += '<Default Extension="png" ContentType="image/png"/><Default Extension="jpeg" ContentType="image/jpeg"/>'
    for part, ct in overrides:
        s += '<Override PartName="/%s" ContentType="%s"/>' % (part, ct)
    return (s + '</Types>').encode()

def col(n):
    s = ""
    n += 1
    while n:
        n, m = divmod(n - 1, 26)
        s = chr(65 + m) + s
    return s

def make_xlsx(r, nrows, ncols, nsheets):
    strings, sidx = [], {}
    def si(t):
        if t not in sidx:
            sidx[t] = len(strings)
            strings.append(t)
        return sidx[t]
    sheets = []
    for s in range(nsheets):
        x = [CT_HEAD, '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
             'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><dimension ref="A1:%s%d"/>'
             '<sheetViews><sheetView workbookViewId="0"/></sheetViews><sheetFormatPr defaultRowHeight="18.75"/><sheetData>' % (col(ncols - 1), nrows)]
        for i in range(1, nrows + 1):
            x.append('<row r="%d" spans="1:%d">' % (i, ncols))
            for j in range(ncols):
                ref = "%s%d" % (col(j), i)
                if i == 1 or j in (1, 2):
                    t = r.c(FRAG) if i == 1 else (name(r) if j == 1 else r.c(PREF + ITEM))
                    x.append('<c r="%s" t="s"><v>%d</v></c>' % (ref, si(t)))
                elif j == ncols - 1:
                    x.append('<c r="%s" s="2"><f>SUM(D%d:%s%d)</f><v>%d</v></c>' % (ref, i, col(ncols - 2), i, r.i(100, 9999)))
                else:
                    v = r.i(0, 100) if r.f() < 0.7 else round(r.f() * 10000, 2)
                    x.append('<c r="%s" s="1"><v>%s</v></c>' % (ref, v))
            x.append('</row>')
        x.append('</sheetData><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>')
        sheets.append("".join(x).encode())
    sst = (CT_HEAD + '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="%d" uniqueCount="%d">' % (len(strings), len(strings))
           + "".join('<si><t>%s</t></si>' % t for t in strings) + '</sst>').encode()
    styles = (CT_HEAD + '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="1"><numFmt numFmtId="176" formatCode="#,##0.00"/></numFmts>'
              '<fonts count="2"><font><sz val="11"/><name val="游ゴシック"/><family val="3"/><charset val="128"/><scheme val="minor"/></font><font><b/><sz val="11"/><name val="游ゴシック"/></font></fonts>'
              '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>'
              '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
              '<cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="176" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/><xf numFmtId="3" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/></cellXfs></styleSheet>').encode()
    wb = (CT_HEAD + '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'
          + "".join('<sheet name="Sheet%d" sheetId="%d" r:id="rId%d"/>' % (k + 1, k + 1, k + 1) for k in range(nsheets)) + '</sheets></workbook>').encode()
    ov = [("xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"),
          ("xl/styles.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"),
          ("xl/sharedStrings.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"),
          ("docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml")]
    ov += [("xl/worksheets/sheet%d.xml" % (k + 1), "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml") for k in range(nsheets)]
    m = [("[Content_Types].xml", content_types(ov, media=False)),
         ("_rels/.rels", rels([("rId1", "officeDocument", "xl/workbook.xml")])),
         ("docProps/core.xml", core_xml(r, "集計表")),
         ("xl/workbook.xml", wb),
         ("xl/_rels/workbook.xml.rels", rels([("rId%d" % (k + 1), "worksheet", "worksheets/sheet%d.xml" % (k + 1)) for k in range(nsheets)]
                                             + [("rId%d" % (nsheets + 1), "styles", "styles.xml"), ("rId%d" % (nsheets + 2), "sharedStrings", "sharedStrings.xml")])),
         ("xl/styles.xml", styles), ("xl/sharedStrings.xml", sst)]
    m += [("xl/worksheets/sheet%d.xml" % (k + 1), sheets[k]) for k in range(nsheets)]
    return zip_write(m)

W_NS = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'

def make_docx(r, npara, images):
    body = [CT_HEAD, '<w:document %s><w:body>' % W_NS]
    for k in range(npara):
        style = '<w:pPr><w:pStyle w:val="Heading1"/></w:pPr>' if k % 25 == 0 else '<w:pPr><w:spacing w:after="120"/><w:ind w:firstLine="210"/></w:pPr>'
        body.append('<w:p>%s<w:r><w:rPr><w:rFonts w:ascii="游明朝" w:eastAsia="游明朝" w:hAnsi="游明朝"/><w:sz w:val="21"/></w:rPr><w:t xml:space="preserve">%s</w:t></w:r>' % (style, ja_sentence(r)))
        if r.f() < 0.3:
            body.append('<w:r><w:rPr><w:b/><w:color w:val="1F4E79"/></w:rPr><w:t xml:space="preserve">%s</w:t></w:r>' % en_sentence(r, 3, 8))
        body.append('</w:p>')
        if k % 60 == 30 and images:
            n = (k // 60) % len(images) + 1
            body.append('<w:p><w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"><wp:extent cx="5400000" cy="4050000"/>'
                        '<wp:docPr id="%d" name="図 %d"/><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">'
                        '<pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:blipFill><a:blip r:embed="rIdImg%d"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>' % (k, n, n))
    body.append('<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1985" w:right="1701" w:bottom="1701" w:left="1701" w:header="851" w:footer="992" w:gutter="0"/></w:sectPr></w:body></w:document>')
    styles = [CT_HEAD, '<w:styles %s>' % W_NS]
    for k in range(120):
        styles.append('<w:style w:type="paragraph" w:styleId="Style%d"><w:name w:val="Style %d"/><w:basedOn w:val="Normal"/><w:rPr><w:sz w:val="%d"/></w:rPr></w:style>' % (k, k, 18 + k % 10))
    styles.append('</w:styles>')
    rl = [("rIdStyles", "styles", "styles.xml")] + [("rIdImg%d" % (k + 1), "image", "media/image%d.%s" % (k + 1, ext)) for k, (ext, _) in enumerate(images)]
    ov = [("word/document.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"),
          ("word/styles.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"),
          ("docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml")]
    m = [("[Content_Types].xml", content_types(ov)),
         ("_rels/.rels", rels([("rId1", "officeDocument", "word/document.xml")])),
         ("docProps/core.xml", core_xml(r, "レポート")),
         ("word/document.xml", "".join(body).encode()),
         ("word/styles.xml", "".join(styles).encode()),
         ("word/_rels/document.xml.rels", rels(rl))]
    m += [("word/media/image%d.%s" % (k + 1, ext), data) for k, (ext, data) in enumerate(images)]
    return zip_write(m)

def make_pptx(r, nslides, images):
    m, ov, prl = [], [("ppt/presentation.xml", "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml")], []
    P_NS = 'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"'
    for s in range(nslides):
        sp = []
        for t in range(r.i(2, 5)):
            sp.append('<p:sp><p:nvSpPr><p:cNvPr id="%d" name="テキスト %d"/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x="%d" y="%d"/><a:ext cx="8229600" cy="1143000"/></a:xfrm>'
                      '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang="ja-JP" altLang="en-US" sz="%d" dirty="0"/><a:t>%s</a:t></a:r></a:p></p:txBody></p:sp>'
                      % (t + 2, t + 1, 457200, 457200 + t * 1200000, r.c([1800, 2000, 2400, 2800]), ja_sentence(r, 3, 9)))
        srl = []
        if images and s % 2 == 0:
            n = (s // 2) % len(images) + 1
            sp.append('<p:pic><p:nvPicPr><p:cNvPr id="20" name="図 %d"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed="rIdImg"/></p:blipFill>'
                      '<p:spPr><a:xfrm><a:off x="914400" y="2286000"/><a:ext cx="6096000" cy="4572000"/></a:xfrm></p:spPr></p:pic>' % n)
            srl.append(("rIdImg", "image", "../media/image%d.%s" % (n, images[n - 1][0])))
        m.append(("ppt/slides/slide%d.xml" % (s + 1), (CT_HEAD + '<p:sld %s><p:cSld><p:spTree>%s</p:spTree></p:cSld></p:sld>' % (P_NS, "".join(sp))).encode()))
        m.append(("ppt/slides/_rels/slide%d.xml.rels" % (s + 1), rels(srl)))
        ov.append(("ppt/slides/slide%d.xml" % (s + 1), "application/vnd.openxmlformats-officedocument.presentationml.slide+xml"))
        prl.append(("rId%d" % (s + 1), "slide", "slides/slide%d.xml" % (s + 1)))
    pres = (CT_HEAD + '<p:presentation %s><p:sldIdLst>' % P_NS + "".join('<p:sldId id="%d" r:id="rId%d"/>' % (256 + k, k + 1) for k in range(nslides))
            + '</p:sldIdLst><p:sldSz cx="12192000" cy="6858000"/></p:presentation>').encode()
    head = [("[Content_Types].xml", content_types(ov)), ("_rels/.rels", rels([("rId1", "officeDocument", "ppt/presentation.xml")])),
            ("docProps/core.xml", core_xml(r, "発表資料")), ("ppt/presentation.xml", pres), ("ppt/_rels/presentation.xml.rels", rels(prl))]
    return zip_write(head + m + [("ppt/media/image%d.%s" % (k + 1, ext), d) for k, (ext, d) in enumerate(images)])

# Fixed package lists: a package installed later by someone else does not
# change the corpus; a missing one is skipped and shows as MISSING in SOURCES.
DOC_PKGS = ["git", "valgrind", "libxslt1-dev", "nettle-dev", "nodejs", "zlib1g-dev", "libstdc++-12-dev", "libtasn1-doc",
            "shared-mime-info", "libxmlsec1-dev", "libexpat1-dev", "python3-dev", "bzip2-doc", "libffi-dev", "libpng-dev",
            "perl", "libjs-underscore", "fp-compiler-3.2.2", "cmake-data", "coreutils", "bash", "util-linux", "tar", "grep",
            "sed", "findutils", "diffutils", "make", "gdb", "binutils", "gcc-12", "g++-12", "libc6", "libc6-dev",
            "linux-libc-dev", "openssl", "apt", "dpkg", "man-db", "xz-utils", "gzip", "bzip2", "procps", "iproute2",
            "passwd", "systemd", "ncurses-bin", "universal-ctags", "fakeroot", "llvm-14", "clang-14", "cppcheck", "cmake",
            "curl", "libcurl4", "libssl3", "libsqlite3-0", "libxml2", "python3.11", "libpython3.11-stdlib", "googletest",
            "libgtest-dev", "libbenchmark-dev", "gcc-12-base", "libgcc-s1", "zip", "unzip", "less", "openssh-client",
            "ca-certificates", "tzdata", "libicu72", "libboost-regex1.74.0"]
MAN_PKGS = ["manpages-dev", "manpages", "git-man", "dpkg-dev", "openssl", "man-db", "cmake-data", "apt", "passwd", "dpkg",
            "procps", "iproute2", "xz-utils", "binutils-common", "util-linux", "coreutils", "llvm-14", "psmisc", "bash",
            "perl", "ncurses-bin", "universal-ctags", "fakeroot", "login", "tar", "grep", "sed", "findutils", "diffutils",
            "make", "gdb", "gcc-12", "cpp-12", "valgrind", "zip", "unzip", "curl"]
PNG_PKGS = ["adwaita-icon-theme", "nodejs", "valgrind", "gnupg", "qt6-base-dev"]
JPG_PKGS = ["nodejs", "qt6-base-dev", "caja-common"]
BIN_EXT = (".gz", ".bz2", ".xz", ".zip", ".png", ".gif", ".jpg", ".jpeg", ".ico", ".pdf", ".woff", ".woff2", ".ttf", ".otf",
           ".svgz", ".mo", ".pyc", ".so", ".a", ".o", ".jar", ".bin")

JPEG_SHAPES = [(2048, 1536, 11, 90), (1600, 1200, 23, 88), (1920, 1080, 37, 85), (1280, 960, 41, 92),
               (1024, 768, 53, 85), (800, 600, 67, 80)]

def generated_jpegs():
    convert = shutil.which("convert")
    if not convert:
        return []
    out = []
    for w, h, seed, quality in JPEG_SHAPES:
        r = subprocess.run([convert, "-seed", str(seed), "-size", "%dx%d" % (w, h), "plasma:fractal",
                            "-blur", "0x1", "-strip", "-quality", str(quality), "jpg:-"], capture_output=True)
        if r.returncode != 0 or not r.stdout.startswith(b"\xff\xd8"):
            return []
        out.append(r.stdout)
    return out

def imagemagick_version():
    r = subprocess.run(["convert", "-version"], capture_output=True, text=True)
    return r.stdout.splitlines()[0] if r.returncode == 0 and r.stdout else "ImageMagick"

def pkg_paths(pk, prefix):
    return [p for p in dpkg_files(pk) if p.startswith(prefix)]

# ---------------------------------------------------------------- classes
def build_text():
    s = Sink("text")
    hdr_pk = [("libc6-dev", 3 * MiB), ("linux-libc-dev", 2 * MiB), ("libstdc++-12-dev", 3 * MiB), ("zlib1g-dev", 1 * MiB)]
    for pk, cap in hdr_pk:
        s.sources.append("%s %s" % (pk, dpkg_version(pk)))
        paths = [p for p in dpkg_files(pk) if p.startswith("/usr/include/")]
        if not paths:
            print("   note: no headers from %s" % pk)
        g = "include:" + pk
        take(s, paths, g, cap, lambda p: os.path.join("include", os.path.relpath(p, "/usr/include")))
    # docs: plain-text files of a fixed package list (not the whole /usr/share/doc,
    # which grows whenever anything is installed), <=320 KiB per package, 6 MiB in all
    is_text = lambda p, d: not p.lower().endswith(BIN_EXT) and b"\0" not in d[:8192]
    for pk in DOC_PKGS:
        if s.gbytes("doc") >= 6 * MiB:
            break
        s.sources.append("doc %s %s" % (pk, dpkg_version(pk)))
        before = s.gbytes("doc")
        for p in pkg_paths(pk, "/usr/share/doc/"):
            if s.gbytes("doc") - before >= 320 * KiB or s.gbytes("doc") >= 6 * MiB:
                break
            take(s, [p], "doc", 6 * MiB, lambda p: os.path.join("doc", os.path.relpath(p, "/usr/share/doc")), minsize=256, maxsize=1 * MiB, pred=is_text)
    # man pages of a fixed package list, uncompressed; Japanese pages separately
    def unman(p, d):
        try:
            t = gzip.decompress(d)
        except Exception:
            return None
        if len(t) < 1024:
            return None
        return os.path.join("man", os.path.relpath(p, "/usr/share/man")[:-3]), t
    for pk in MAN_PKGS:
        s.sources.append("man %s %s" % (pk, dpkg_version(pk)))
        ms = [p for p in pkg_paths(pk, "/usr/share/man/") if p.endswith(".gz")]
        en = [p for p in ms if p.startswith("/usr/share/man/man")]
        ja = [p for p in ms if p.startswith("/usr/share/man/ja/")]
        for g, paths, cap, pcap in (("man", en, 6 * MiB, 512 * KiB), ("man:ja", ja, 1 * MiB, 256 * KiB)):
            before = s.gbytes(g)
            for p in paths:
                if s.gbytes(g) - before >= pcap or s.gbytes(g) >= cap:
                    break
                take(s, [p], g, cap, None, xform=unman)
    # generated CSV
    r = Rng(20240401)
    s.put("csv/scores_utf8.csv", gen_csv_scores(r, 2600 * KiB), "csv")
    s.put("csv/orders_cp932.csv", gen_csv_orders_cp932(r, 2200 * KiB), "csv")
    s.put("csv/sensor.csv", gen_csv_sensor(r, 1200 * KiB), "csv")
    s.put("csv/roster_small.csv", gen_csv_scores(r, 40 * KiB), "csv")
    # generated site
    r = Rng(777)
    css = ["css/style.css", "css/print.css"]
    js = ["js/vendor/jquery.js", "js/app.js"]
    s.put("site/index.html", gen_html(r, "トップページ", 12, css, js), "site")
    for k in range(1, 49):
        s.put("site/page-%03d.html" % k, gen_html(r, "ページ %d %s" % (k, r.c(FRAG)), r.i(4, 40), css, js), "site")
    s.put("site/css/style.css", gen_css(r, 900), "site")
    s.put("site/css/print.css", gen_css(r, 120), "site")
    s.put("site/js/app.js", gen_js(r, 420), "site")
    jq = "/usr/share/javascript/jquery/jquery.js"
    if regular(jq):
        s.put("site/js/vendor/jquery.js", open(jq, "rb").read(), "site")
        s.sources.append("libjs-jquery %s" % dpkg_version("libjs-jquery"))
    items = [{"id": k, "name": r.c(ITEM), "price": r.i(98, 39800), "stock": r.i(0, 500), "desc": ja_sentence(r, 3, 8)} for k in range(1800)]
    s.put("site/data/items.json", json.dumps(items, ensure_ascii=False, indent=2).encode(), "site")
    return s.finish()

BIN_PKGS = ["coreutils", "util-linux", "binutils-x86-64-linux-gnu", "libbinutils", "libc6", "libc-bin", "libstdc++6", "bash", "tar",
            "grep", "sed", "findutils", "perl-base", "libpython3.11", "libssl3", "libsqlite3-0", "libxml2", "openssl", "libgnutls30",
            "make", "diffutils", "gzip", "libzstd1", "git", "gdb", "cmake", "libicu72"]

def build_binary():
    s = Sink("binary")
    is_elf = lambda p, d: d[:4] == b"\x7fELF"
    for pk in BIN_PKGS:
        s.sources.append("%s %s" % (pk, dpkg_version(pk)))
        # usrmerge: packages still list /bin, /sbin, /lib paths; read them through /usr
        fs = sorted(set(("/usr" + p) if p.startswith(("/bin/", "/sbin/", "/lib/")) else p for p in dpkg_files(pk)))
        fs = [p for p in fs if p.startswith(("/usr/bin/", "/usr/lib/", "/usr/sbin/", "/usr/libexec/"))]
        for root, g, cap in [("/usr/bin/", "bin", 12 * MiB), ("/usr/lib/", "lib", 12 * MiB)]:
            start = s.gbytes(g)
            for p in fs:
                if not (p.startswith(root) or (root == "/usr/bin/" and p.startswith(("/usr/sbin/", "/usr/libexec/")))):
                    continue
                if s.gbytes(g) >= cap or s.gbytes(g) - start >= 1536 * KiB:
                    break
                take(s, [p], g, cap, lambda p: os.path.join(g, os.path.relpath(p, "/usr").split("/", 1)[1]), minsize=4 * KiB, maxsize=4 * MiB, pred=is_elf)
    return s.finish()

def photo_pngs():
    return [("png", png_bytes(640, 480, b"fig1", 5)), ("png", png_bytes(800, 600, b"fig2", 4)), ("png", png_bytes(480, 360, b"fig3", 6))]

def build_compressed():
    s = Sink("compressed")
    for pk in DOC_PKGS:
        before = s.gbytes("gz")
        for p in pkg_paths(pk, "/usr/share/doc/"):
            if not p.endswith(".gz") or s.gbytes("gz") - before >= 128 * KiB:
                continue
            take(s, [p], "gz", 4 * MiB, lambda p: os.path.join("gz", os.path.relpath(p, "/usr/share/doc")), minsize=4 * KiB, maxsize=512 * KiB)
    flat = lambda p: p.lstrip("/").replace("/", "_")[-96:]
    jpg = [p for pk in JPG_PKGS for p in dpkg_files(pk)]
    jpg = [p for p in jpg if p.lower().endswith((".jpg", ".jpeg"))]
    take(s, jpg, "jpg", 2 * MiB, lambda p: os.path.join("jpg", flat(p)), minsize=2 * KiB)
    png = [p for p in [p for pk in PNG_PKGS for p in dpkg_files(pk)] if p.lower().endswith(".png")]
    take(s, png, "png", 4 * MiB, lambda p: os.path.join("png", flat(p)), minsize=8 * KiB)
    for pk in sorted(set(PNG_PKGS + JPG_PKGS)):
        s.sources.append("images %s %s" % (pk, dpkg_version(pk)))
    # Debian ships few photographs: camera-sized JPEGs are made from seeded
    # plasma images, the kind of picture an answer folder holds.
    photos = generated_jpegs()
    for k, d in enumerate(photos):
        s.put("jpg/generated_photo%d.jpg" % (k + 1), d, "jpg-generated")
    s.sources.append("generated JPEGs: %s" % (imagemagick_version() if photos else "MISSING (no ImageMagick)"))
    imgs = photo_pngs()
    for k, (_, d) in enumerate(imgs):
        s.put("png/generated_photo%d.png" % (k + 1), d, "png-generated")
    jpgs = photos[:3]
    media = imgs + [("jpeg", d) for d in jpgs]
    r = Rng(4242)
    s.put("office/exam_answer_large.xlsx", make_xlsx(r, 9000, 14, 2), "office")
    s.put("office/exam_answer_medium.xlsx", make_xlsx(r, 2500, 10, 1), "office")
    s.put("office/exam_answer_small.xlsx", make_xlsx(r, 120, 8, 1), "office")
    s.put("office/report_images.docx", make_docx(r, 900, media), "office")
    s.put("office/report_text.docx", make_docx(r, 1600, []), "office")
    s.put("office/memo.docx", make_docx(r, 60, []), "office")
    s.put("office/slides_large.pptx", make_pptx(r, 40, media), "office")
    s.put("office/slides_small.pptx", make_pptx(r, 14, media[:2]), "office")
    s.sources.append("python %s, zlib %s (office zips and generated PNGs)" % (sys.version.split()[0], zlib.ZLIB_RUNTIME_VERSION))
    return s.finish()

def build_pathological():
    s = Sink("pathological")
    s.put("random_16MiB.bin", hashlib.shake_256(b"anchors-random-v1").digest(16 * MiB), "random")
    s.put("zeros_16MiB.bin", bytes(16 * MiB), "zeros")
    s.put("one_byte.bin", b"A", "tiny")
    s.put("two_bytes.bin", b"\r\n", "tiny")
    s.put("pattern3_65536.bin", (b"abc" * 21846)[:65536], "pattern")
    return s.finish()

# practical: (source class, source path, destination name)
PRACTICAL = [
    ("compressed", "office/exam_answer_large.xlsx", "解答_問1.xlsx"),
    ("compressed", "office/exam_answer_medium.xlsx", "問2_集計.xlsx"),
    ("compressed", "office/exam_answer_small.xlsx", "data/sheet_small.xlsx"),
    ("compressed", "office/report_images.docx", "レポート.docx"),
    ("compressed", "office/report_text.docx", "report_draft.docx"),
    ("compressed", "office/memo.docx", "memo.docx"),
    ("compressed", "office/slides_large.pptx", "発表資料.pptx"),
    ("compressed", "office/slides_small.pptx", "slides_backup.pptx"),
    ("text", "csv/scores_utf8.csv", "data/scores_utf8.csv"),
    ("text", "csv/orders_cp932.csv", "data/受注一覧_sjis.csv"),
    ("text", "csv/sensor.csv", "data/sensor.csv"),
    ("text", "site/index.html", "web/index.html"),
    ("text", "site/page-001.html", "web/page-001.html"),
    ("text", "site/page-002.html", "web/page-002.html"),
    ("text", "site/page-003.html", "web/page-003.html"),
    ("text", "site/page-004.html", "web/page-004.html"),
    ("text", "site/page-005.html", "web/page-005.html"),
    ("text", "site/page-006.html", "web/page-006.html"),
    ("text", "site/css/style.css", "web/css/style.css"),
    ("text", "site/css/print.css", "web/css/print.css"),
    ("text", "site/js/app.js", "web/js/app.js"),
    ("text", "site/js/vendor/jquery.js", "web/js/jquery.js"),
    ("text", "site/data/items.json", "web/data/items.json"),
    ("compressed", "png/generated_photo1.png", "images/fig1.png"),
    ("compressed", "png/generated_photo2.png", "images/fig2.png"),
    ("compressed", "png/generated_photo3.png", "images/fig3.png"),
]

def build_practical():
    for c in ("text", "compressed"):
        if not os.path.exists(os.path.join(OUT, "MANIFEST-%s.sha256" % c)):
            {"text": build_text, "compressed": build_compressed}[c]()
    s = Sink("practical")
    for cls, src, dst in PRACTICAL:
        p = os.path.join(OUT, cls, src)
        if regular(p) is None:
            print("   note: practical source missing: %s/%s" % (cls, src))
            continue
        s.put(dst, open(p, "rb").read(), dst.rsplit(".", 1)[-1])
    # the four largest real JPEGs of the compressed class (by size, then name)
    jd = os.path.join(OUT, "compressed", "jpg")
    js = sorted((-(regular(p) or 0), p) for p in walk_sorted(jd)) if os.path.isdir(jd) else []
    for k, (_, p) in enumerate(js[:4]):
        s.put("images/photo%d.jpg" % (k + 1), open(p, "rb").read(), "jpg")
    s.sources.append("from %s/text and %s/compressed" % (OUT, OUT))
    return s.finish()

def ensure(*classes):
    for c in classes:
        if not os.path.exists(os.path.join(OUT, "MANIFEST-%s.sha256" % c)):
            BUILDERS[c]()

def class_bytes(c):
    return b"".join(open(p, "rb").read() for p in walk_sorted(os.path.join(OUT, c)))

def build_many():
    """MANY_FILES files (default 10,000, some 24 MB) in 100 folders: text,
    programs and compressed files cut at seeded sizes (the bigger share
    text, as in answer folders)."""
    ensure("text", "binary", "compressed")
    s = Sink("many")
    r = Rng(10000)
    sources = [("txt", class_bytes("text")), ("bin", class_bytes("binary")), ("dat", class_bytes("compressed"))]
    offsets = [0, 0, 0]
    for k in range(int(os.environ.get("MANY_FILES", "10000"))):
        pick = 0 if r.f() < 0.6 else (1 if r.f() < 0.5 else 2)
        ext, data = sources[pick]
        size = r.i(64, 4800)
        if offsets[pick] + size > len(data):
            offsets[pick] = 0
        piece = data[offsets[pick]:offsets[pick] + size]
        offsets[pick] += size
        # A serial number keeps pieces apart for the de-duplication.
        s.put("d%02d/f%05d.%s" % (k % 100, k, ext), piece + b"\n%05d\n" % k, "many-" + ext)
    return s.finish()

def build_huge():
    """One file of HUGE_MIB MiB, half text: 1 MiB pieces of the text class
    alternating with 1 MiB pieces of programs and compressed files."""
    ensure("text", "binary", "compressed")
    mib = int(os.environ.get("HUGE_MIB", "1024"))
    root = os.path.join(OUT, "huge")
    if os.path.exists(root):
        shutil.rmtree(root)
    os.makedirs(root)
    text = class_bytes("text")
    other = class_bytes("binary") + class_bytes("compressed")
    digest = hashlib.sha256()
    path = os.path.join(root, "big.bin")
    with open(path, "wb") as fh:
        for k in range(mib):
            src = text if k % 2 == 0 else other
            start = (k // 2 * MiB) % (len(src) - MiB)
            piece = src[start:start + MiB]
            digest.update(piece)
            fh.write(piece)
    os.utime(path, (1711929600, 1711929600))
    man = "%s  %d  big.bin\n" % (digest.hexdigest(), mib * MiB)
    with open(os.path.join(OUT, "MANIFEST-huge.sha256"), "w") as fh:
        fh.write(man)
    print("== %-12s %5d files %12d bytes (%6.1f MiB)  %s" % ("huge", 1, mib * MiB, mib, root))
    print("   manifest digest %s" % hashlib.sha256(man.encode()).hexdigest()[:16])
    return mib * MiB

def build_prose():
    """Plain Japanese prose as typed on Windows (memos, reports, minutes in
    CP932 with CR LF) and elsewhere (the same kinds in UTF-8 with LF, a few
    with CR LF), PROSE_KIB (default 2048) KiB per encoding, in files of one
    to a few hundred KB as people write them."""
    s = Sink("prose")
    target = int(os.environ.get("PROSE_KIB", "2048")) * KiB
    for enc, folder, seed in (("cp932", "sjis", 931), ("utf-8", "utf8", 65001)):
        r = Rng(seed)
        done, k = 0, 0
        while done < target:
            k += 1
            kind = r.i(0, 9)
            if kind < 4:
                stem, text = "連絡メモ", ja_prose.memo(r)
            elif kind < 7:
                stem, text = "議事録", ja_prose.minutes(r)
            else:
                # Most reports run a few pages; one in six is a long one.
                stem, text = "報告書", ja_prose.report(r, r.i(3, 7) if r.f() < 0.83 else r.i(12, 30))
            crlf = enc == "cp932" or r.f() < 0.2
            data = (text.replace("\n", "\r\n") if crlf else text).encode(enc)
            if s.put("%s/%s_%03d.txt" % (folder, stem, k), data, "prose-" + folder):
                done += len(data)
    return s.finish()

def build_large():
    """Two files of LARGE_MIB MiB: 1 MiB pieces of the text class alternating
    with 1 MiB of random bytes, the second file shifted by half the text."""
    ensure("text")
    mib = int(os.environ.get("LARGE_MIB", "100"))
    root = os.path.join(OUT, "large")
    if os.path.exists(root):
        shutil.rmtree(root)
    os.makedirs(root)
    text = class_bytes("text")
    rows = []
    for f in range(2):
        digest = hashlib.sha256()
        path = os.path.join(root, "large%d.bin" % (f + 1))
        with open(path, "wb") as fh:
            for k in range(mib):
                if k % 2 == 0:
                    start = (f * len(text) // 2 + k // 2 * MiB) % (len(text) - MiB)
                    piece = text[start:start + MiB]
                else:
                    piece = hashlib.shake_256(b"large-random-%d-%d" % (f, k)).digest(MiB)
                digest.update(piece)
                fh.write(piece)
        os.utime(path, (1711929600, 1711929600))
        rows.append("%s  %d  large%d.bin" % (digest.hexdigest(), mib * MiB, f + 1))
    man = "\n".join(rows) + "\n"
    with open(os.path.join(OUT, "MANIFEST-large.sha256"), "w") as fh:
        fh.write(man)
    print("== %-12s %5d files %12d bytes (%6.1f MiB)  %s" % ("large", 2, 2 * mib * MiB, 2 * mib, root))
    print("   manifest digest %s" % hashlib.sha256(man.encode()).hexdigest()[:16])
    return 2 * mib * MiB

BUILDERS = {"text": build_text, "binary": build_binary, "compressed": build_compressed,
            "pathological": build_pathological, "practical": build_practical,
            "prose": build_prose, "many": build_many, "huge": build_huge, "large": build_large}

total = 0
for c in req:
    total += BUILDERS[c]()
print("== total written %d bytes (%.1f MiB)" % (total, total / MiB))
