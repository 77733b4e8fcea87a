"""The files the benchmarks send: random bytes (nothing to compress), an
accounting export of the kind branch offices exchange (CSV in CP1251, very
compressible), and a plain-text licence; and a branch's day of small exports
in three layouts (invoices, stock lists, bank statements), every row's values
its own."""
import random

GPL = "/usr/share/common-licenses/GPL-3"

ACCOUNTS = ["60.01", "60.02", "62.01", "51", "50", "41.01", "90.01", "68.02", "70", "76.05"]
PARTIES = ["ООО \"Северный склад\"", "АО \"Брянский хлеб\"", "ИП Кузнецова О. В.", "ООО \"Техснаб\"",
           "ЗАО \"Городская аптека\"", "ООО \"Вега-Транс\"", "МУП \"Водоканал\"", "ООО \"Ромашка\""]
WHAT = ["Оплата по счету", "Поступление товаров", "Возврат аванса", "Реализация услуг",
        "Списание материалов", "Начисление НДС", "Выдача под отчет", "Оплата аренды"]


def random_bytes(size, seed):
    return random.Random(seed).randbytes(size)


def accounting_csv(size, seed):
    """`size` bytes of a day-by-day ledger export: header, then one entry a line."""
    rng = random.Random(seed)
    lines = ["Дата;Номер;Дебет;Кредит;Контрагент;Сумма;Валюта;Содержание\r\n"]
    total, number = len(lines[0].encode("cp1251")), 1
    while total < size:
        day, month = rng.randint(1, 28), rng.randint(1, 12)
        line = (f"{day:02d}.{month:02d}.2026;{number:06d};{rng.choice(ACCOUNTS)};{rng.choice(ACCOUNTS)};"
                f"{rng.choice(PARTIES)};{rng.randint(100, 999999) / 100:.2f};RUB;"
                f"{rng.choice(WHAT)} № {rng.randint(1, 9999)} от {day:02d}.{month:02d}.2026\r\n")
        lines.append(line)
        total += len(line.encode("cp1251"))
        number += 1
    return "".join(lines).encode("cp1251")[:size]


# A branch's day: the exports each side sends in one call (77 KB from the
# branch, 41 KB from the head office).
BRANCH_DAY = [("kassa.csv", 2_000), ("prihod.csv", 8_000), ("rashod.csv", 12_000), ("sklad.csv", 25_000),
              ("provodki.csv", 30_000)]
OFFICE_DAY = [("ceny.csv", 6_000), ("zakaz.csv", 15_000), ("spravochnik.csv", 20_000)]


def day_files(kind, sizes, seed):
    """{name: bytes} of one side's day, each file a ledger of its own."""
    return {name: make(kind, size, seed * 100 + i) for i, (name, size) in enumerate(sizes)}


def gpl(size=None, seed=None):
    with open(GPL, "rb") as f:
        return f.read()


KINDS = {"random": random_bytes, "csv": accounting_csv, "gpl": gpl}


GOODS = [("Молоко 3,2% 1 л", "шт", 8900, "Молочная продукция"),
         ("Хлеб \"Бородинский\" 400 г", "шт", 6400, "Хлебобулочные"),
         ("Сахар-песок 1 кг", "кг", 9500, "Бакалея"),
         ("Масло сливочное 82,5% 180 г", "шт", 21900, "Молочная продукция"),
         ("Крупа гречневая 900 г", "шт", 11900, "Бакалея"), ("Чай черный листовой 100 г", "шт", 15500, "Напитки"),
         ("Кофе молотый 250 г", "шт", 42900, "Напитки"), ("Мука пшеничная в/с 2 кг", "шт", 10900, "Бакалея"),
         ("Бумага офисная А4 500 л.", "пач", 45000, "Канцтовары"),
         ("Перчатки нитриловые M", "пар", 1200, "Хозтовары"),
         ("Картридж лазерный 12A", "шт", 389000, "Канцтовары"), ("Моющее средство 5 л", "кан", 64000, "Хозтовары")]
BUYERS = [("ООО \"Северный склад\"", "3250061234"), ("АО \"Брянский хлеб\"", "3232001175"),
          ("ИП Кузнецова О. В.", "323400987654"), ("ООО \"Техснаб\"", "7702345671"),
          ("ЗАО \"Городская аптека\"", "3257004430"), ("ООО \"Вега-Транс\"", "3245512090"),
          ("МУП \"Водоканал\"", "3201000458"), ("ООО \"Ромашка\"", "3254500321")]
STORES = ["Основной склад", "Склад № 2", "Магазин на Советской", "Магазин на Ленина"]


def money(kopecks):
    return f"{kopecks // 100}.{kopecks % 100:02d}"


def date(rng, month=1):
    return f"{rng.randint(1, 28):02d}.{month:02d}.2027"


def fill(header, row, size, rng):
    """`size` bytes (CP1251) of `header` and rows from `row(rng, n)` for n = 1, 2..."""
    text, n = header, 0
    while len(text.encode("cp1251")) < size:
        n += 1
        text += row(rng, n)
    return text.encode("cp1251")[:size]


def invoices(size, seed):
    """Invoice lines: one invoice of a few lines after another, VAT worked out."""
    rng = random.Random(seed)
    state = {"invoice": 1000 + seed * 137, "left": 0}

    def row(rng, n):
        if state["left"] == 0:
            state.update(invoice=state["invoice"] + rng.randint(1, 4), left=rng.randint(1, 7),
                         day=date(rng), buyer=rng.choice(BUYERS))
        state["left"] -= 1
        name, unit, price, _ = rng.choice(GOODS)
        price = price * rng.randint(90, 115) // 100
        qty = rng.randint(1, 120)
        net = price * qty
        vat = net * 20 // 100
        buyer, inn = state["buyer"]
        return (f"{state['invoice']};{state['day']};{inn};{buyer};{rng.randint(10000, 99999)};{name};{unit};"
                f"{qty};{money(price)};{money(net)};20%;{money(vat)};{money(net + vat)}\r\n")

    return fill("Номер счета;Дата;ИНН покупателя;Покупатель;Код товара;Наименование;Ед.;Кол-во;Цена;"
                "Сумма без НДС;Ставка НДС;НДС;Всего\r\n", row, size, rng)


def stock_list(size, seed):
    """A stock list: article by article, the period's movements and the balance."""
    rng = random.Random(seed)
    article = [10000 + seed * 1000]

    def row(rng, n):
        article[0] += rng.randint(1, 9)
        name, unit, price, group = rng.choice(GOODS)
        start, came, went = rng.randint(0, 900), rng.randint(0, 400), rng.randint(0, 500)
        went = min(went, start + came)
        end = start + came - went
        price = price * rng.randint(70, 95) // 100
        return (f"{article[0]:06d};{name};{group};{unit};{start};{came};{went};{end};"
                f"{money(price)};{money(price * end)};{rng.choice(STORES)}\r\n")

    return fill("Артикул;Наименование;Группа;Ед.;Остаток на начало;Приход;Расход;Остаток на конец;"
                "Цена учетная;Сумма;Склад\r\n", row, size, rng)


def bank_statement(size, seed):
    """A bank statement: payments in and out with their purpose text."""
    rng = random.Random(seed)
    balance = [rng.randint(10**7, 10**9)]

    def row(rng, n):
        buyer, inn = rng.choice(BUYERS)
        amount = rng.randint(50000, 25000000)
        incoming = rng.random() < 0.45
        balance[0] += amount if incoming else -amount
        vat = amount * 20 // 120
        purpose = (f"Оплата по счету № {rng.randint(100, 9999)} от {date(rng)}, в т.ч. НДС 20% - {money(vat)} руб."
                   if rng.random() < 0.8
                   else f"Возврат излишне перечисленных средств по договору {rng.randint(1, 300)}/26")
        bank = random.Random(inn)  # each counterparty's bank and account stay its own
        bik, account = f"04{bank.randint(1000000, 9999999)}", f"40702810{bank.randint(0, 10**12 - 1):012d}"
        return (f"{date(rng)};{rng.randint(1, 9999)};{'Поступление' if incoming else 'Списание'};"
                f"{bik};{account};{inn};{buyer};"
                f"{'' if incoming else money(amount)};{money(amount) if incoming else ''};{money(balance[0])};"
                f"{purpose}\r\n")

    return fill("Дата;Номер документа;Вид операции;БИК банка;Счет контрагента;ИНН контрагента;Контрагент;"
                "Дебет;Кредит;Остаток;Назначение платежа\r\n", row, size, rng)


# A branch's day: each layout a few times (sizes 2-30 KB), in the order of
# their names as the outbox is sent.
CORPUS_SIZES = {"bank": [2_400, 9_000, 17_000], "invoices": [3_100, 12_500, 29_000, 6_200],
                "stock": [4_800, 21_000, 8_300]}
LAYOUTS = {"bank": bank_statement, "invoices": invoices, "stock": stock_list}


def small_exports():
    """[(name, bytes)] of the day, sorted by name."""
    files = []
    for layout, sizes in CORPUS_SIZES.items():
        for day, size in enumerate(sizes, start=11):
            files.append((f"{layout}_2027-01-{day}.csv", LAYOUTS[layout](size, seed=day)))
    return sorted(files)


# The bench generator's ledger as a day of five small files (77 KB in all).
def ledger_day():
    return [(f"ledger_{i}.csv", accounting_csv(size, seed=i))
            for i, size in enumerate([2_000, 8_000, 15_000, 22_000, 30_000])]


def make(kind, size, seed):
    return KINDS[kind](size, seed)
