"""The files the benchmarks send: random bytes (nothing to compress), an
accounting export of the kind branch offices exchange (CSV in CP1251, very
compressible), and a plain-text licence."""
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


def make(kind, size, seed):
    return KINDS[kind](size, seed)
