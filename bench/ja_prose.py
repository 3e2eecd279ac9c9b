"""Plain Japanese prose for the benchmark corpus: office memos, reports and
minutes as an examinee or a clerk types them, made from a small vocabulary
and a sentence grammar of this project's own (no existing text is quoted).

Every document is a str with LF line breaks; the caller encodes it (CP932
with CR LF, or UTF-8) and picks the line breaks. Only characters CP932 has
are used (the full-width tilde, not the wave dash), so both encodings carry
the same text.

The choices come from the caller's Rng (random.random() only), so the same
seed gives the same bytes on every Python version.
"""

# ---------------------------------------------------------------- vocabulary
SEI = ("佐藤 鈴木 高橋 田中 伊藤 渡辺 山本 中村 小林 加藤 吉田 山田 佐々木 山口 松本 井上 木村 林 斎藤 清水 "
       "山崎 森 池田 橋本 阿部 石川 山下 中島 石井 小川 前田 岡田 長谷川 藤田 後藤 近藤 村上 遠藤 青木 坂本").split()
DEPT = ("総務課 人事課 経理課 営業部 営業一課 営業二課 企画部 広報室 情報システム課 品質管理課 製造部 物流センター "
        "購買課 法務室 開発部 カスタマーサポート 教務課 学生課 図書館 施設管理課").split()
ROLE = "課長 部長 係長 主任 室長 担当 リーダー 次長".split()
PLACE = ("第一会議室 第二会議室 本館三階の大会議室 研修室A 研修室B 応接室 講堂 食堂 体育館 オンライン会議室 "
         "東館ロビー 西館二階 本社十二階 北支店 南支店 倉庫前").split()
EVENT = ("定例会議 部内ミーティング 新人研修 防災訓練 健康診断 棚卸し 安全講習 説明会 打ち合わせ 面談 "
         "情報セキュリティ研修 システム更新作業 年度末の締め作業 社内報の編集会議 顧客向け説明会 品質監査").split()
TOPIC = ("来期の予算案 新しい勤怠システム 会議室の予約方法 出張旅費の精算 備品の発注 在庫の管理方法 顧客アンケートの結果 "
         "売上の集計方法 見積書の書式 請求書の送付 納期の遅れ 駐車場の利用 テレワークの申請 残業時間の管理 "
         "ファイルサーバーの整理 パスワードの変更 ホームページの更新 新商品の価格設定 問い合わせへの対応 "
         "研修の日程 名刺の発注 郵便物の受け取り 電話の取り次ぎ 来客の受付 夏季休暇の取得 書類の保存期間").split()
DOC = ("資料 報告書 申請書 議事録 見積書 請求書 日程表 手順書 企画書 提案書 アンケート用紙 出席簿 集計表 "
       "グラフ 名簿 契約書 納品書 案内状 チェックリスト 業務日誌").split()
# (what is counted, its unit, a usual range)
METRIC = [("売上高", "万円", 120, 9800), ("来店客数", "人", 300, 48000), ("受注件数", "件", 40, 4800),
          ("問い合わせ件数", "件", 12, 2600), ("平均単価", "円", 380, 12800), ("在庫数", "個", 30, 12000),
          ("作業時間", "時間", 4, 640), ("残業時間", "時間", 3, 220), ("アンケートの回答数", "件", 20, 1900),
          ("会員数", "人", 80, 36000), ("アクセス数", "件", 900, 250000), ("配送件数", "件", 60, 9000),
          ("電気使用量", "kWh", 800, 64000), ("印刷枚数", "枚", 200, 56000)]
PERIOD = ("今月 先月 今期 前期 上半期 下半期 第1四半期 第2四半期 第3四半期 第4四半期 昨年度 今年度 "
          "四月から六月まで 年末年始").split()
REASON = ("担当者の異動があった 新しい取引先が増えた 天候の影響を受けた 広告を見直した 価格を改定した "
          "システムの不具合が続いた 人員が不足していた 作業手順を統一した 季節による需要の変化があった "
          "競合店が近くに開店した 問い合わせの窓口を一つにまとめた 配送の経路を変えた").split()
OPINION = ("わかりやすかった 時間が足りなかった 内容が難しかった もう一度参加したい 資料が見やすかった "
           "説明が早すぎた 実習の時間を増やしてほしい 特に問題はなかった 会場が寒かった 満足している").split()
ADJ = "増加する 減少する 横ばいの 改善する 悪化する 緩やかに伸びる 大きく変動する".split()
ADV = "早めに 必ず 念のため 至急 あらかじめ 改めて 引き続き 各自で 順次 できるだけ".split()
WEEKDAY = "月 火 水 木 金 土 日".split()
MORE_SEI = ("藤井 西村 福田 太田 三浦 岡本 松田 中川 中野 原田 小野 田村 竹内 金子 和田 中山 石田 上田 森田 原 柴田 酒井 "
            "工藤 横山 宮崎 宮本 内田 高木 安藤 谷口 大野 丸山 今井 高田 藤原 河野 小島 村田 武田 上野 杉山 増田 平野 "
            "大塚 千葉 久保 松井 小山 岩崎 桜井 野口 松尾 菊地 野村 木下 菅原 市川 新井 渡部 佐野 古川 水野 浅野").split()
SEI += MORE_SEI
MEI = ("翔太 大輔 健一 直樹 拓也 達也 和也 誠 隆 浩二 美香 直美 由美子 恵 智子 陽子 沙織 麻衣 彩 香織 "
       "亮 聡 修 学 剛 愛 舞 優子 真理 千尋").split()
# Compound nouns as Japanese forms them: a field and what is done in it.
FIELD = ("業務 顧客 品質 在庫 販売 営業 経費 予算 情報 安全 設備 人事 契約 広報 教育 研修 会計 物流 生産 購買 製品 "
         "商品 店舗 地域 市場 価格 納期 工程 保守 運用 開発 調達 採用 衛生 環境 電力 文書 会議 施設 車両 備品 来客 "
         "残業 休暇 勤怠 給与 通勤 出張 防災 個人情報 社内 部門 取引先 新規事業 広告 配送 倉庫 受注 発注 請求 "
         "支払 決算 税務 監査 資産 通信 端末 回線 印刷 郵送 電話 窓口 苦情 要望 問い合わせ").split()
ACT = ("管理 改善 計画 報告 調査 分析 対策 方針 体制 基準 手順 目標 実績 状況 課題 見直し 強化 削減 効率化 推進 "
       "支援 確認 集計 変更 導入 更新 点検 整備 予測 比較 申請 承認 共有 周知 担当 運営 評価 記録 統一 移行").split()
OPENER = ("また、 さらに、 そのため、 しかし、 まず、 次に、 その結果、 ただ、 あわせて、 "
          "今回は、 今のところ、 例年どおり、 当初の予定どおり、 先日お伝えしたとおり、").split()
# Sentences that begin with a connective of their own take no opener.
OWN_CONNECTIVE = ("これは", "ただし", "以上", "一方", "この点", "特に", "なお", "今後", "先週", "聞き取り")


def topic(r):
    if r.f() < 0.3:
        return r.c(TOPIC)
    return r.c(FIELD) + r.c(["", "", "の"]) + r.c(ACT)


def opener(r):
    return r.c(OPENER) if r.f() < 0.35 else ""

# Verbs as (masu stem, te form, plain past, dictionary form); the suru verbs
# below take their forms from the noun.
VERB = [("送り", "送って", "送った", "送る"), ("決め", "決めて", "決めた", "決める"), ("伝え", "伝えて", "伝えた", "伝える"),
        ("まとめ", "まとめて", "まとめた", "まとめる"), ("見直し", "見直して", "見直した", "見直す"),
        ("進め", "進めて", "進めた", "進める"), ("届け", "届けて", "届けた", "届ける"), ("加え", "加えて", "加えた", "加える"),
        ("減らし", "減らして", "減らした", "減らす"), ("始め", "始めて", "始めた", "始める"),
        ("書き直し", "書き直して", "書き直した", "書き直す"), ("持ち帰り", "持ち帰って", "持ち帰った", "持ち帰る"),
        ("受け取り", "受け取って", "受け取った", "受け取る"), ("使い", "使って", "使った", "使う")]
SURU = "確認 提出 共有 作成 検討 報告 変更 準備 配布 回収 集計 実施 調整 連絡 保存 印刷 記入 整理 修正 更新".split()


def verb(r):
    if r.f() < 0.6:
        n = r.c(SURU)
        return (n + "し", n + "して", n + "した", n + "する")
    return r.c(VERB)


def person(r):
    return r.c(SEI) + r.c(["", "", "さん", r.c(ROLE)])


def number(r, lo, hi):
    # Windows users type full-width digits now and then.
    n = r.i(lo, hi)
    text = format(n, ",") if n >= 10000 and r.f() < 0.7 else str(n)
    if r.f() < 0.12:
        text = text.translate(str.maketrans("0123456789,", "０１２３４５６７８９，"))
    return text


def date(r):
    m, d = r.i(1, 12), r.i(1, 28)
    return r.c(["%d月%d日（%s）" % (m, d, r.c(WEEKDAY)), "%d月%d日" % (m, d), "%d/%d" % (m, d),
                "2024年%d月%d日" % (m, d)])


def clock(r):
    h, m = r.i(9, 17), r.c([0, 0, 0, 15, 30, 30, 45])
    return r.c(["%d時%s" % (h, "%d分" % m if m else ""), "%d:%02d" % (h, m), "午後%d時" % (h - 12 if h > 12 else h)])


def pct(r):
    return r.c(["%d.%d%%" % (r.i(0, 40), r.i(0, 9)), "%d%%" % r.i(1, 95), "約%d割" % r.i(1, 9), "%dポイント" % r.i(1, 15)])


# ---------------------------------------------------------------- sentences
def memo_sentence(r):
    v = verb(r)
    t = r.i(0, 21)
    if t == 0:
        return "%sまでに%sを%sください。" % (date(r), r.c(DOC), v[1])
    if t == 1:
        return "%sから%sについて連絡がありましたので、お知らせします。" % (r.c(DEPT), topic(r))
    if t == 2:
        return "%sは%sの%sから%sで行います。" % (r.c(EVENT), date(r), clock(r), r.c(PLACE))
    if t == 3:
        return "ご不明な点は、%s%s（内線%d）までお問い合わせください。" % (r.c(DEPT), person(r), r.i(100, 899))
    if t == 4:
        return "なお、%sについては別途ご案内いたします。" % topic(r)
    if t == 5:
        return "%sは%s部用意しておりますので、必要な方は%sまでお越しください。" % (r.c(DOC), number(r, 5, 120), r.c(PLACE))
    if t == 6:
        return "前回の%sでは、%sを%sことが決まりました。" % (r.c(EVENT), topic(r), v[3])
    if t == 7:
        return "%sため、%sの日程を%sに変更いたします。" % (r.c(REASON), r.c(EVENT), date(r))
    if t == 8:
        return "%s%sをお願いいたします。" % (r.c(ADV), r.c(SURU))
    if t == 9:
        return "%sの%sを%s%sおきましたので、%sの共有フォルダをご覧ください。" % (
            topic(r), r.c(DOC), r.c(ADV), v[1], r.c(DEPT))
    if t == 10:
        return "当日は%sと筆記用具をお持ちください。" % r.c(DOC)
    if t == 11:
        return "出欠は%sまでに%sへお知らせください。" % (date(r), person(r))
    if t == 12:
        return "%sの件で、%sから%sの依頼がありました。" % (topic(r), person(r), r.c(SURU))
    if t == 13:
        return "%sが終わり次第、%sを%s予定です。" % (r.c(EVENT), r.c(DOC), v[3])
    if t == 14:
        return "参加者は%s名の予定で、%sから%s分程度を見込んでいます。" % (number(r, 3, 80), clock(r), r.c([30, 45, 60, 90, 120]))
    if t == 15:
        return "%sの%sについて、%sにご意見をいただけると助かります。" % (topic(r), r.c(DOC), date(r))
    if t == 16:
        return "%sの%sが%sに届いていますので、%s受け取りに来てください。" % (r.c(DEPT), r.c(DOC), r.c(PLACE), r.c(ADV))
    if t == 17:
        return "%sに伴い、%sから%sの利用ができなくなります。" % (topic(r), date(r), r.c(PLACE))
    if t == 18:
        return "%sの%sが%s件ほど残っていますので、%sまでに%sをお願いします。" % (
            r.c(FIELD), r.c(DOC), number(r, 2, 60), date(r), r.c(SURU))
    if t == 19:
        return "先週の%sでお伝えした%sの件は、%sにより%sになりました。" % (
            r.c(EVENT), topic(r), r.c(["先方の都合", "社内の調整", "機器の故障", "天候"]), r.c(["延期", "中止", "変更", "保留"]))
    if t == 20:
        return "%sに%s名の枠がありますので、希望される方は%sまで%sにお申し込みください。" % (
            r.c(EVENT), number(r, 5, 40), person(r), r.c(["メール", "電話", "申込書", "社内システム"]))
    return "%sさん、%sの件ではご協力いただきありがとうございました。" % (r.c(SEI), topic(r))


def report_sentence(r):
    v = verb(r)
    metric, unit, lo, hi = r.c(METRIC)
    t = r.i(0, 21)
    if t == 0:
        return "%sの%sは%s%sで、前年同期と比べて%s%sした。" % (
            r.c(PERIOD), metric, number(r, lo, hi), unit, pct(r), r.c(["増加", "減少", "改善", "低下"]))
    if t == 1:
        return "これは、%sことが主な要因と考えられる。" % r.c(REASON)
    if t == 2:
        return "表%dに%sの推移を、図%dに%sごとの内訳を示す。" % (r.i(1, 9), metric, r.i(1, 9), r.c(["月", "部署", "店舗", "地域", "商品"]))
    if t == 3:
        return "調査は%sから%sにかけて、%sの%s名を対象に実施した。" % (date(r), date(r), r.c(DEPT), number(r, 10, 900))
    if t == 4:
        return "回答者のうち%sが「%s」と答え、「%s」と答えた人は%sであった。" % (pct(r), r.c(OPINION), r.c(OPINION), pct(r))
    if t == 5:
        return "今後は%sを%sいく必要がある。" % (topic(r), v[1])
    if t == 6:
        return "一方で、%sについては%s傾向が見られた。" % (metric, r.c(ADJ))
    if t == 7:
        return "以上の結果から、%sの見直しには一定の効果があったと言える。" % topic(r)
    if t == 8:
        return "ただし、%sため、この数値をそのまま比べることはできない。" % r.c(REASON)
    if t == 9:
        return "%sは平均%s%s、最大%s%s、最小%s%sであった。" % (
            metric, number(r, lo, hi), unit, number(r, lo, hi), unit, number(r, lo, lo + 9), unit)
    if t == 10:
        return "%sの%sを用いて、%sを%sした。" % (r.c(DEPT), r.c(DOC), metric, r.c(SURU))
    if t == 11:
        return "特に%sでは、%sが%sを上回った。" % (r.c(PERIOD), metric, r.c(["目標", "計画", "予測", "前年"]))
    if t == 12:
        return "%sについて、%sと%sの二つの案を比べた。" % (topic(r), r.c(["現行の方法", "外部委託", "手作業", "新しいシステム"]),
                                                   r.c(["自動化", "人員の追加", "手順の簡略化", "作業の分担"]))
    if t == 13:
        return "この点は、次回の%sで改めて%sする。" % (r.c(EVENT), r.c(SURU))
    if t == 14:
        return "%sに%sを%sところ、%sが%s%s下がった。" % (r.c(PERIOD), topic(r), v[2], metric, r.c(["わずかに", "大きく", "約", ""]), pct(r))
    if t == 15:
        return "聞き取りでは、「%s」「%s」といった声が多く、%sへの関心の高さがうかがえる。" % (
            r.c(OPINION), r.c(OPINION), topic(r))
    if t == 16:
        return "%sの担当者%s名に、%sの手間について尋ねた。" % (r.c(DEPT), number(r, 2, 40), topic(r))
    if t == 17:
        return "%sの差は%s%sにとどまり、はっきりした違いは認められなかった。" % (metric, number(r, 1, 90), unit)
    if t == 18:
        return "%sを%sすれば、年間でおよそ%s%sの%sが見込める。" % (
            topic(r), r.c(SURU), number(r, lo, hi), unit, r.c(["削減", "増加", "節約", "短縮"]))
    if t == 19:
        return "なお、%sの数値は%s時点のものであり、%sは含まない。" % (metric, date(r), r.c(["速報値", "見込み", "返品分", "試用期間の分"]))
    if t == 20:
        return "%sと%sの関係を調べたが、%sとの関係ははっきりしなかった。" % (metric, r.c(METRIC)[0], r.c(FIELD))
    return "%sが%sのは、%sためだと考えられる。" % (metric, r.c(["伸びた", "落ち込んだ", "安定している", "ばらついた"]), r.c(REASON))


def paragraph(r, sentence, lo, hi):
    out = []
    for k in range(r.i(lo, hi)):
        text = sentence(r)
        if k and not text.startswith(OWN_CONNECTIVE):
            text = opener(r) + text
        out.append(text)
    return "".join(out)


def wrapped(r, text, indent):
    """A paragraph as typed: one long line, or broken by hand every 30 to 40
    characters, begun with a full-width space or not."""
    text = ("　" if indent else "") + text
    if r.f() < 0.5:
        return [text]
    width = r.i(30, 40)
    lines = [text[k:k + width] for k in range(0, len(text), width)]
    # Nobody begins a line with a comma or a full stop: it stays on the line before.
    for k in range(1, len(lines)):
        while lines[k][:1] in ("、", "。", "）", "」"):
            lines[k - 1] += lines[k][0]
            lines[k] = lines[k][1:]
    return [line for line in lines if line]


# ---------------------------------------------------------------- documents
def memo(r):
    indent = r.f() < 0.5
    lines = ["%s各位" % r.c(["関係者", "社員", "部員", r.c(DEPT)]), "", "%s　%s" % (r.c(DEPT), person(r)),
             "%s" % date(r), "", "件名：%sについて" % r.c(TOPIC + EVENT), ""]
    lines.append("お疲れ様です。%sの%sです。" % (r.c(DEPT), r.c(SEI)))
    for _ in range(r.i(2, 7)):
        lines += wrapped(r, paragraph(r, memo_sentence, 2, 6), indent)
        if r.f() < 0.4:
            lines.append("")
            mark = r.c(["・", "■", "●", "※", "1."])
            fields = [("日時", lambda: date(r) + " " + clock(r)), ("場所", lambda: r.c(PLACE)),
                      ("対象", lambda: r.c(DEPT) + "の全員"), ("持ち物", lambda: r.c(DOC)),
                      ("締切", lambda: date(r)), ("担当", lambda: r.c(DEPT) + " " + person(r)),
                      ("内容", lambda: topic(r))]
            for k in range(r.i(2, 6)):
                head = "%d." % (k + 1) if mark == "1." else mark
                key, value = fields.pop(r.i(0, len(fields) - 1))
                lines.append("%s%s：%s" % (head, key, value()))
        lines.append("")
    lines += ["以上、よろしくお願いいたします。", ""]
    return "\n".join(lines)


def report(r, sections):
    indent = r.f() < 0.7
    title = "%s%sに関する報告書" % (r.c(PERIOD), r.c([m[0] for m in METRIC] + TOPIC))
    lines = [title, "", "%s　%s" % (r.c(DEPT), person(r)), date(r), ""]
    heads = ["はじめに", "調査の方法", "結果", "考察", "課題", "今後の予定", "まとめ"]
    for s in range(sections):
        lines.append("%d．%s" % (s + 1, heads[s % len(heads)] if s < len(heads) else topic(r)))
        for _ in range(r.i(2, 6)):
            lines += wrapped(r, paragraph(r, report_sentence, 3, 8), indent)
        lines.append("")
    lines += ["以上", ""]
    return "\n".join(lines)


def minutes(r):
    lines = ["%s　議事録" % r.c(EVENT), "", "日時：%s %s～%s" % (date(r), clock(r), clock(r)), "場所：%s" % r.c(PLACE),
             "出席者：%s" % "、".join(person(r) for _ in range(r.i(3, 9))), "記録：%s" % person(r), ""]
    for k in range(r.i(3, 9)):
        lines.append("議題%d　%s" % (k + 1, topic(r)))
        for _ in range(r.i(1, 4)):
            lines.append("・%s：%s" % (person(r), r.c([memo_sentence, report_sentence])(r)))
        lines.append("→ %s" % memo_sentence(r))
        lines.append("")
    lines += ["次回：%s %s　%s" % (date(r), clock(r), r.c(PLACE)), "", "以上", ""]
    return "\n".join(lines)
