#!/usr/bin/env python3
"""A model of the daily run's draws, written from their descriptions: the seeded generator, the draw
built-ins and the daily set-up. It prints the expected run of each date the e2e test plays
(tests/game/game_rules_runs_test.cpp, DailyRuns), as C++ initialisers of asset names.

    python3 tests/game/daily_model.py 2026-12-15 2027-01-02 2027-02-01 ...
"""
import sys

MASK = 0xFFFFFFFF


class Generator:
    def __init__(self):
        self.seed(0)

    def seed(self, s):
        self.words = []
        for _ in range(16):
            s = ((s * 214013 + 2531011) & MASK) >> 16
            self.words.append(s)
        self.index = 0

    def next(self):  # one step of the WELL512a generator
        s, i = self.words, self.index
        a = s[i]
        c = s[(i + 13) & 15]
        b = (a ^ c ^ (a << 16) ^ (c << 15)) & MASK
        c = s[(i + 9) & 15]
        c ^= c >> 11
        a = s[i] = (b ^ c) & MASK
        d = (a ^ ((a << 5) & 0xDA442D24)) & MASK
        i = (i + 15) & 15
        a = s[i]
        s[i] = (a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28)) & MASK
        self.index = i
        return s[i]

    def int_below(self, n):
        return self.next() % n

    def int64_below(self, m):
        lo = self.next()
        hi = self.next()
        v = ((hi << 32) | lo) & 0x7FFFFFFFFFFFFFFF
        return v % m

    # The draw built-ins.
    def random(self, x):
        return self.next() * (1.0 / 4294967296.0) * x

    def irandom(self, n):
        return self.int64_below(n + 1)

    def irandom_range(self, a, b):
        lo, hi = min(a, b), max(a, b)
        return lo + self.int64_below(hi - lo + 1)

    def shuffle(self, items):
        out = list(items)
        for _ in range(8 * len(out)):
            x = self.int_below(len(out))
            y = self.int_below(len(out))
            out[x], out[y] = out[y], out[x]
        return out


FAMILIES = ["animals", "fruits", "celestials", "storage", "transports", "sports", "disco", "letter"]
# family: common, rare, epic, legendary, passives, fifth legendary (variant 8)
FAMILY_ROWS = {
    "animals": ("Ladybugs", "Mouse", "Cat", "Dog", [], "Bear"),
    "fruits": ("Cherry", "Strawberry", "Raisin", "Apple", ["Triangle7", "Triangle8"], "Ananas"),
    "celestials": ("Pluton", "Moon", "Earth", "Saturn", ["Triangle9", "Triangle10", "Triangle11"], "Jupiter"),
    "storage": ("FloppyDisk", None, "Cassette", "VHS", ["Triangle1", "Triangle2", "Triangle3"], "Vinyl"),
    "disco": ("WhiteDiscoball", "BlueDiscoball", "PinkDiscoball", "GoldDiscoball", ["Triangle17", "Triangle24"],
              "RainbowDiscoball"),
    "letter": ("JLetter", "ZLetter", "SLetter", "LLetter", ["Triangle31", "Triangle32"], "OLetter"),
    "sports": ("GolfBall", "BillardBall", "TennisBall", "BasketBall", ["Triangle23", "Triangle41"], "RugbyBall"),
    "transports": ("Bus", "Car", None, None, ["Triangle27", "Triangle28"], None),
}
LUCKY = [  # medal, common, rare, epic, legendary, passives
    ("CapitalismMedal", None, "Coins", None, None, ["Triangle14"]),
    ("WhaleMedal", None, None, "Bomb", None, []),
    ("ComputerMedal", "ChristmasBall", None, None, None, ["Triangle12", "Triangle13"]),
    ("HealthyMedal", None, None, None, "Donut", ["Triangle34", "Triangle42"]),
    ("EmptyMedal", None, None, None, "TNT", ["Triangle15"]),
    ("StrikeMedal", None, "Bullet", None, None, ["Triangle43"]),
    ("InflationMedal", None, None, None, "MoneyBill", []),
    ("ElephantMedal", "Eyeball", None, None, None, ["Triangle20", "Triangle30"]),
    (None, None, None, None, None, ["Triangle19", "Triangle22", "Triangle26"]),
    (None, None, None, None, None, ["Triangle21", "Triangle33", "Triangle35"]),
]


def daily(year, month, day, medals=()):
    g = Generator()
    seed = day + month + year
    # The daily card's draws.
    g.seed(seed)
    rule = g.irandom_range(1, 20)
    mapdaily = g.irandom_range(1, 6)
    # The set-up.
    run = {"rule": rule, "mapdaily": mapdaily, "lives": 5, "score": 0, "round": 0, "spawned": []}
    g.seed(seed)
    run["money"] = g.irandom_range(0, 10)
    run["boss"] = g.irandom_range(1, 4)
    pools = {"common": [], "rare": [], "epic": [], "legendary": []}
    offer = []
    families = g.shuffle(FAMILIES)
    k = g.irandom_range(1, 4)
    if rule == 4:
        k = 6
    if rule == 5:
        k = 5
    for _ in range(k):
        families.pop()
    run["families"] = sorted(families)

    def add(common, rare, epic, legendary, passives):
        for pool, piece in (("common", common), ("rare", rare), ("epic", epic), ("legendary", legendary)):
            if piece:
                pools[pool].append(piece)
        offer.extend(passives)

    for name in ["animals", "fruits", None, "celestials", "storage", "sc", "dc", "disco", "letter", "lf",
                 "sports", "transports", "ts"]:
        if name == None and "fruits" in families and "animals" in families:
            offer.extend(["Triangle4", "Triangle5", "Triangle6", "Triangle18"])
        elif name == "sc" and ("storage" in families or "celestials" in families):
            offer.append("Triangle2")
        elif name == "dc" and "disco" in families and "celestials" in families:
            offer.append("Triangle16")
        elif name == "lf" and "letter" in families and "fruits" in families:
            offer.append("Triangle40")
        elif name == "ts" and "transports" in families and "sports" in families:
            offer.extend(["Triangle29", "Triangle37"])
        elif name in FAMILY_ROWS and name in families:
            common, rare, epic, legendary, passives, fifth = FAMILY_ROWS[name]
            add(common, rare, epic, legendary, passives)
            if rule == 8 and fifth:
                pools["legendary"].append(fifth)
    for medal, common, rare, epic, legendary, passives in LUCKY:
        if g.random(10) < 7 and (medal is None or medal in medals):
            add(common, rare, epic, legendary, passives)
            if medal == "ElephantMedal" and g.random(10) < 7:
                pools["rare"].append("GoldenEyeball")
    if rule == 3:
        offer.append("Triangle39")
        pools["common"].append("Brick")
    if rule == 17:
        run["money"], run["round"], run["score"] = 250, 7, 250

    def spawn(piece):  # GenerateMiddle: x offset, then y offset
        g.irandom_range(-50, 50)
        g.irandom_range(-50, 50)
        run["spawned"].append(piece)

    if rule == 14:
        spawn(pools["legendary"][g.irandom(len(pools["legendary"]) - 1)])
    if rule == 15:
        piece = pools["legendary"][g.irandom(len(pools["legendary"]) - 1)]
        spawn(piece)
        spawn(piece)
    objectives = None
    if rule == 18:
        objectives = [0] * 12 + [3000]
    if rule == 19:
        objectives = [5, 10, 20, 40, 80, 150, 300, 500, 800, 1200, 1800, 2500, 3500]
    if rule == 20:
        run["money"], run["lives"] = 50, 50
        for _ in range(50):
            spawn("EvilWheel")
    if rule == 16:
        pools["common"] = list(pools["rare"])
    if rule == 1:
        offer = g.shuffle(offer)
        run["spawned"].append(offer.pop())
    if rule == 2:
        offer = g.shuffle(offer)
        run["spawned"].append(offer.pop())
        run["spawned"].append(offer.pop())
    if rule == 9:
        run["lives"] = 1
    order = g.shuffle(range(len(pools["common"])))
    first = pools["common"][order.pop()]
    second = pools["common"][order.pop()]
    rare = pools["rare"][g.irandom(len(pools["rare"]) - 1)]
    deck = [first, first, second, second, rare]
    if rule == 10:
        deck = ["GoldenEyeball"] * 5
    if rule == 3:
        deck += ["Brick"] * 3
    if rule == 11:
        deck = ["GoldenEyeball"] * 10
    if rule == 7:
        deck = list(pools["common"])
    run["deck"] = g.shuffle(deck)
    run.update(pools)
    run["offer"] = offer
    run["objectives"] = objectives
    return run


def names(items):
    return "{" + ", ".join("game::" + n for n in items) + "}"


if __name__ == "__main__":
    for arg in sys.argv[1:]:
        medals = ()
        if "+" in arg:
            arg, medal = arg.split("+")
            medals = (medal,)
        y, m, d = (int(p) for p in arg.split("-"))
        r = daily(y, m, d, medals)
        print("    {%d, %d, %d, %s, %d, %d, %d, %d, %d, %d," % (y, m, d, '"%s"' % medals[0] if medals else '""',
                                                          r["rule"], r["mapdaily"], r["money"], r["boss"],
                                                          r["lives"], r["score"]))
        for key in ("common", "rare", "epic", "legendary", "offer", "deck", "spawned"):
            print("     %s," % names(r[key]))
        print("    },  // families %s" % ", ".join(r["families"]))
