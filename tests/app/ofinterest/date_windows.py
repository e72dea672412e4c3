"""The update robot's date windows as the time-zone database makes them.

Reads a JSON list of cases ({"name", "now", "limit", "lastRun"}: seconds since the epoch, the
"ofInterestCheckLimit" value, the last run's seconds or null) and writes the list of
{"name", "from", "to"}: the window's ends as wall-clock texts at UTC-07:00. Periods are calendar
steps on the wall clock of the zone named by TZ."""

import calendar
import datetime
import json
import os
import sys
from zoneinfo import ZoneInfo

STORE = datetime.timezone(datetime.timedelta(hours=-7))


def minus_month(moment):
    year, month = (moment.year, moment.month - 1) if moment.month > 1 else (moment.year - 1, 12)
    day = min(moment.day, calendar.monthrange(year, month)[1])
    return moment.replace(year=year, month=month, day=day)


def limit_date(limit, now):
    if limit in (0, 1, 2):
        return now - datetime.timedelta(weeks=limit + 1)
    if limit == 3:
        return minus_month(now)
    return now


def within_limits(date, limit, now):
    if limit == 4:
        return date
    bound = limit_date(limit, now) if 0 <= limit <= 3 else now
    return max(date, bound)


def start(last_run, limit, now):
    # A last run later than now (a clock set wrong since) counts as now.
    if last_run is not None:
        return within_limits(min(last_run, now), limit, now)
    if limit == 4:
        return minus_month(now)
    return limit_date(limit, now)


def text(moment):
    return moment.astimezone(STORE).strftime("%Y-%m-%d %H:%M:%S")


def main():
    zone = ZoneInfo(os.environ["TZ"])
    answers = []
    for case in json.load(sys.stdin):
        now = datetime.datetime.fromtimestamp(case["now"], zone)
        last = case.get("lastRun")
        last = datetime.datetime.fromtimestamp(last, zone) if last is not None else None
        answers.append({"name": case["name"], "from": text(start(last, case["limit"], now)),
                        "to": text(now)})
    json.dump(answers, sys.stdout)


if __name__ == "__main__":
    main()
