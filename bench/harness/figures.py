"""What every part of the report writes its figures with: medians, a
median with its range, a cell's name, a goal's verdict, and the goals
more than one part judges by."""
import statistics

BASIC_FRAME = 256
GOAL_CPU_SHARE = 0.05
GOAL_CPU_RATE = 57600


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def median_of(runs, field):
    return median([r.get(field) for r in runs])


def spread(values, fmt="{:.0f}"):
    """The median, and the range where there is more than one value."""
    values = [v for v in values if v is not None]
    if not values:
        return "-"
    med = statistics.median(values)
    if len(values) == 1:
        return fmt.format(med)
    return f"{fmt.format(med)} ({fmt.format(min(values))}-{fmt.format(max(values))})"


def verdict(ok):
    return "met" if ok else "**missed**"


def cell(rate, rtt):
    return f"{rate} bit/s, {rtt} ms"
