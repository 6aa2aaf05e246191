#!/usr/bin/env python3
"""Writes examples/office-messages.tsv, the example data set of dynnet.

A made-up message log of an office: 100 people in five departments, each
department split into project teams of five to nine, over three working
weeks of June 2004. Most messages stay inside a project team, fewer go
across the department, and a few go to another department, most of those
between the department heads. Messages come in working hours, busiest in
the late morning and the afternoon, with a dip at lunch and a trickle in
the evening and at weekends.

Much of the traffic is threads: one person writes to several people at
once (one record per receiver, all with the same time stamp), and some of
them answer a few minutes later. dynnet shows only the messages of the
latest time stamp and pulls their two ends together, so a thread pulls a
whole team together at once: the project teams gather into clusters within
the first seconds of playing, the department threads draw the clusters of
a department together, and the messages between departments drag the
clusters about and slowly merge them.

Each line is "yyyy-MM-dd HH:mm:ss<TAB>sender<TAB>receiver", local time,
sorted by time. The output is the same on every run (fixed seed):

    python3 examples/generate-office-messages.py > examples/office-messages.tsv
"""

import datetime
import random
import sys

SEED = 20040607
FIRST_DAY = datetime.date(2004, 6, 7)  # a Monday
DAYS = 21

FIRST_NAMES = """
ada alan alice amir anna arjun ben bianca boris carla chen chloe dan daria
david elena emil emma eva felix fiona frank gia grace hana hugo ian ines
ivan jack jade james jana jonas julia karl kate kenji lara leo lina luca
maria mark marta max mia nadia nina noah olga omar oscar paul petra quinn
rafael rita rosa ruth sam sara sean sofia stefan tara theo tom uma vera
victor wei will xavier yara yusuf zoe
""".split()

LAST_NAMES = """
abbott bauer berg brandt carter chen costa dahl dietrich evans fischer
garcia gray hansen hill ito jensen kaur keller klein kowalski lang larsen
lee lopez meyer moreau muller nagy novak olsen park patel perez quinn ross
sato schmidt silva smith stone svensson tanaka torres vogel wagner walsh
weber wong young zimmer
""".split()

# Departments and the sizes of their project teams (100 people in all).
# The first member of a department is its head, the first member of a team
# the team's lead.
DEPARTMENTS = [
    ("engineering", [9, 8, 8]),
    ("sales", [8, 7, 6]),
    ("support", [7, 7, 6]),
    ("finance", [7, 6, 5]),
    ("office", [8, 8]),
]

# Conversations started on an ordinary working day, and what share of them
# go where.
CONVERSATIONS_PER_DAY = 80
TEAM_SHARE = 0.80        # inside the sender's project team
DEPARTMENT_SHARE = 0.14  # across the sender's department
# the rest (0.06) to another department; half of those between the heads
HEADS_SHARE = 0.5
THREAD_SHARE = 0.55      # a thread to several people rather than one message


class Person:
    def __init__(self, name, department, team):
        self.name = name
        self.department = department
        self.team = team


def make_office(rng):
    total = sum(sum(sizes) for _, sizes in DEPARTMENTS)
    names = set()
    while len(names) < total:
        names.add(rng.choice(FIRST_NAMES) + "." + rng.choice(LAST_NAMES))
    names = sorted(names)
    rng.shuffle(names)
    departments = []  # per department: list of teams, each a list of Person
    at = 0
    for d, (_, sizes) in enumerate(DEPARTMENTS):
        teams = []
        for t, size in enumerate(sizes):
            teams.append([Person(n, d, t) for n in names[at:at + size]])
            at += size
        departments.append(teams)
    return departments


def members(teams):
    return [person for team in teams for person in team]


def working_second(rng, weekend):
    """A second of the day: working hours with late-morning and afternoon
    peaks and a lunch dip; some messages in the evening."""
    if rng.random() < (0.3 if weekend else 0.05):
        return rng.randrange(19 * 3600, 22 * 3600)
    while True:
        hour = rng.choice([8, 9, 9, 10, 10, 10, 11, 11, 11, 12, 13, 14, 14, 14,
                           15, 15, 15, 16, 16, 16, 17, 17, 18])
        if hour == 12 and rng.random() < 0.6:
            continue  # lunch
        return hour * 3600 + rng.randrange(3600)


def conversation(rng, departments):
    """The sender and the receivers of one conversation."""
    everyone = [p for teams in departments for p in members(teams)]
    sender = rng.choice(everyone)
    teams = departments[sender.department]
    roll = rng.random()
    if roll < TEAM_SHARE:
        # Team leads start more of their team's threads.
        lead = teams[sender.team][0]
        if rng.random() < 0.3:
            sender = lead
        pool = [p for p in teams[sender.team] if p is not sender]
    elif roll < TEAM_SHARE + DEPARTMENT_SHARE:
        head = teams[0][0]
        if rng.random() < 0.3:
            sender = head
        pool = [p for p in members(teams) if p is not sender]
    else:
        other = rng.choice([d for d in range(len(departments)) if d != sender.department])
        if rng.random() < HEADS_SHARE:
            return teams[0][0], [departments[other][0][0]]
        return sender, [rng.choice(members(departments[other]))]
    if rng.random() < THREAD_SHARE:
        count = min(len(pool), rng.choice([2, 3, 3, 4, 4, 5, 6]))
    else:
        count = 1
    return sender, rng.sample(pool, count)


def day_records(rng, departments, day):
    records = []
    start = datetime.datetime.combine(day, datetime.time())
    weekend = day.weekday() >= 5
    if weekend and rng.random() < 0.5:
        return records  # a quiet weekend day

    # Monday morning: every team lead writes to the team.
    if day.weekday() == 0:
        for teams in departments:
            for team in teams:
                when = start + datetime.timedelta(seconds=8 * 3600 + rng.randrange(3600))
                for receiver in team[1:]:
                    records.append((when, team[0].name, receiver.name))

    for _ in range(CONVERSATIONS_PER_DAY // (6 if weekend else 1)):
        sender, receivers = conversation(rng, departments)
        when = start + datetime.timedelta(seconds=working_second(rng, weekend))
        for receiver in receivers:
            records.append((when, sender.name, receiver.name))
        # Answers: some receivers write back a few minutes later, to the
        # sender or, now and then, to everyone on the thread.
        for receiver in receivers:
            if rng.random() < 0.45:
                later = when + datetime.timedelta(seconds=rng.randrange(30, 1500))
                records.append((later, receiver.name, sender.name))
                if len(receivers) > 1 and rng.random() < 0.3:
                    for other in receivers:
                        if other is not receiver:
                            records.append((later, receiver.name, other.name))
    return records


def main():
    rng = random.Random(SEED)
    departments = make_office(rng)
    records = []
    for offset in range(DAYS):
        records.extend(day_records(rng, departments, FIRST_DAY + datetime.timedelta(days=offset)))
    # Sorted by time; records of one second keep the order in which they
    # were made, so that a thread stays together.
    records.sort(key=lambda record: record[0])
    for when, sender, receiver in records:
        sys.stdout.write(f"{when:%Y-%m-%d %H:%M:%S}\t{sender}\t{receiver}\n")


if __name__ == "__main__":
    main()
