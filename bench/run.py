"""Measures Varnel Basic against Lua 5.4: run.py KXHOST [WORKLOAD...]

Each workload is a script and a Lua twin that does the same work and must print the same result. The two run in turn,
and the figure is the median of our time over Lua's, so below 1 means that we are faster. Times are wall-clock times of
the whole process; run this on a machine that is otherwise idle.
"""
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent


def timed(command):
    start = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.PIPE, check=True)
    return time.perf_counter() - start, result.stdout


def compare(name, ours, lua, rounds):
    """Prints a row of the table and returns its ratio."""
    pairs = []
    for _ in range(rounds):
        (our_time, our_output), (lua_time, lua_output) = timed(ours), timed(lua)
        if our_output != lua_output:
            sys.exit(f"{name}: we print {our_output!r}, but Lua prints {lua_output!r}")
        pairs.append((our_time, lua_time))
    ratio = statistics.median(a / b for a, b in pairs)
    our_time, lua_time = (1000 * statistics.median(times) for times in zip(*pairs))
    print(f"| {name:24} | {our_time:9.1f} | {lua_time:8.1f} | {ratio:5.2f} |", flush=True)
    return ratio


def write_long_sources(lines):
    """Writes long.kxs and long.lua: the same procedures, of 100 lines each, that nothing calls."""
    statements = [
        ("a = n * 3 + {k}", "a = n * 3 + {k}"),
        ("If a > {k} Then b = a - n Else b = n \\ 2", "if a > {k} then b = a - n else b = n // 2 end"),
        ('s = Left$(s, 8) & "x"', 's = string.sub(s, 1, 8) .. "x"'),
        ("For i = 1 To n", "for i = 1, n do"),
        ("    b = b + (a Mod 7) * i", "    b = b + (a % 7) * i"),
        ("Next", "end"),
        ("x = x * 1.5 + b", "x = x * 1.5 + b"),
        ("a = a + Len(s)", "a = a + #s"),
    ]
    with open("long.kxs", "w") as ours, open("long.lua", "w") as lua:
        for k in range(lines // 100):
            ours.write(f"Function F{k}(n As Long, s As String) As Long\n    Dim a As Long, b As Long, i As Long, x As Double\n")
            lua.write(f"function F{k}(n, s)\n    local a, b, x = 0, 0, 0.0\n")
            for our_line, lua_line in statements * 12:
                ours.write(f"    {our_line.format(k=k)}\n")
                lua.write(f"    {lua_line.format(k=k)}\n")
            ours.write(f"    F{k} = a + b\nEnd Function\n")
            lua.write("    return a + b\nend\n")
        ours.write("Sub Main\nEnd Sub\n")


def measure_start_and_compile(kxhost):
    pathlib.Path("one.kxs").write_text('Sub Main: Print "hi": End Sub\n')
    pathlib.Path("one.lua").write_text('print("hi")\n')
    compare("a one-line script", [kxhost, "run", "one.kxs"], ["lua5.4", "one.lua"], 200)
    for lines in (10_000, 40_000):
        write_long_sources(lines)
        compare(f"compiling {lines:,} lines", [kxhost, "run", "long.kxs"], ["luac5.4", "long.lua"], 30)
    resident = subprocess.run(["time", "-f", "%M", kxhost, "run", "one.kxs"], capture_output=True, check=True).stderr
    print(f"\nThe one-line script has at most {int(resident) / 1024:.1f} MiB resident.")


def main():
    kxhost = os.path.abspath(sys.argv[1])
    names = sys.argv[2:] or sorted(script.stem for script in HERE.glob("*.kxs"))
    with tempfile.TemporaryDirectory() as scratch:
        os.chdir(scratch)
        print(f"| {'workload':24} | ours (ms) | Lua (ms) | ratio |\n|{'-' * 26}|{'-' * 10}:|{'-' * 9}:|{'-' * 6}:|")
        ratios = [compare(name, [kxhost, "run", HERE / f"{name}.kxs"], ["lua5.4", HERE / f"{name}.lua"], 7) for name in names]
        print(f"| {'geometric mean':24} | {'':9} | {'':8} | {statistics.geometric_mean(ratios):5.2f} |")
        if not sys.argv[2:]:
            measure_start_and_compile(kxhost)


main()
