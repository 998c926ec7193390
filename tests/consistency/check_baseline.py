#!/usr/bin/env python3
"""No instruction beyond the build's baseline outside the pixel loops chosen
at run time.

The 32-bit programs are compiled for i686 with SSE2; the SSE4.1 and AVX2
pixel loops live in units of their own, entered only after the processor
check (base/cpu_features.h), and every function they make is named for its
lane set. This disassembles each program given
(objdump -d, symbols kept) and fails where a function outside those has an
instruction of a later extension (SSE3 on), or where a program has none of
them at all (then the check would prove nothing).

    usage: check_baseline.py PROGRAM...
"""
import re
import shutil
import subprocess
import sys

# Instructions after SSE2, by extension; AVX and later are every VEX/EVEX
# form (a "v" mnemonic) and the AVX-512 mask instructions. (tzcnt is not
# among them: it runs as bsf, with the same result for a nonzero operand, on
# processors without it, and compilers emit it for that reason.)
LATER = set("""
addsubpd addsubps haddpd haddps hsubpd hsubps lddqu movddup movshdup movsldup fisttp monitor mwait
pabsb pabsw pabsd palignr phaddw phaddd phaddsw phsubw phsubd phsubsw pmaddubsw pmulhrsw pshufb
psignb psignw psignd
blendpd blendps blendvpd blendvps dppd dpps extractps insertps movntdqa mpsadbw packusdw pblendvb
pblendw pcmpeqq pextrb pextrd pextrq phminposuw pinsrb pinsrd pinsrq pmaxsb pmaxsd pmaxud pmaxuw
pminsb pminsd pminud pminuw pmovsxbw pmovsxbd pmovsxbq pmovsxwd pmovsxwq pmovsxdq pmovzxbw pmovzxbd
pmovzxbq pmovzxwd pmovzxwq pmovzxdq pmuldq pmulld ptest roundpd roundps roundsd roundss
crc32 pcmpestri pcmpestrm pcmpistri pcmpistrm pcmpgtq popcnt lzcnt
andn bextr blsi blsmsk blsr bzhi mulx pdep pext rorx sarx shlx shrx movbe adcx adox
aesenc aesenclast aesdec aesdeclast aesimc aeskeygenassist pclmulqdq
sha1rnds4 sha1nexte sha1msg1 sha1msg2 sha256rnds2 sha256msg1 sha256msg2
extrq insertq movntsd movntss xgetbv rdrand rdseed
""".split())
NOT_AVX = {"verr", "verw"}
PREFIXES = {"rep", "repz", "repe", "repnz", "repne", "lock", "data16", "addr16", "notrack", "bnd",
            "cs", "ds", "es", "ss", "fs", "gs"}

# Functions only entered once the processor has been found to run them:
# whatever the units of the wider pixel loops compiled for a lane set (named
# with Lanes4 or Lanes8: the lane sets' own functions and every loop
# instantiated for them), and the processor checks themselves: the compiler
# runtime's (its unnamed start-up code on Windows) and the C++ runtime's
# random device, which asks CPUID before it uses rdrand or rdseed.
LANE_SETS = re.compile(r"\bLanes[48]\b")
ENTERED_AFTER_CHECK = [
    r"^_*cpu_indicator_init$|^get_available_features(\.\w+)*$|^\.text\.startup$",
    r"__x86_rd(rand|seed|seed_rdrand)EPv$",
]


def own_name(demangled):
    """The function's qualified name without return type, template arguments and parameters."""
    depth = 0
    out = []
    i = 0
    text = demangled
    # Strip the parameter list: the first '(' at template depth 0 after the name,
    # except the one of "operator()" and of "(anonymous namespace)".
    while i < len(text):
        c = text[i]
        if text.startswith("(anonymous namespace)", i):
            if depth == 0:
                out.append("anon")
            i += len("(anonymous namespace)")
            continue
        if text.startswith("operator()", i):
            if depth == 0:
                out.append("operator()")
            i += len("operator()")
            continue
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == "(" and depth == 0:
            break
        elif depth == 0:
            out.append(c)
        i += 1
    name = "".join(out).strip()
    # A return type ("void f", "int ns::g") comes before the last space at depth 0.
    if " " in name:
        name = name.rsplit(" ", 1)[1]
    return name


def functions(program):
    objdump = "i686-w64-mingw32-objdump" if program.endswith(".exe") and shutil.which(
        "i686-w64-mingw32-objdump") else "objdump"
    listing = subprocess.run([objdump, "-d", "-C", "--no-show-raw-insn", program], check=True,
                             capture_output=True, text=True).stdout
    name = None
    for line in listing.splitlines():
        header = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
        if header:
            name = header.group(1)
            continue
        instruction = re.match(r"^\s+[0-9a-f]+:\s+(.*)$", line)
        if not instruction or name is None:
            continue
        words = instruction.group(1).split()
        while words and words[0] in PREFIXES:
            words = words[1:]
        if words:
            yield name, words[0]


def later_extension(mnemonic):
    if mnemonic in LATER or mnemonic[:-1] in LATER and mnemonic[-1] in "bwlq":
        return True
    if mnemonic.startswith("v") and mnemonic not in NOT_AVX:
        return True
    return re.match(r"^k(mov|and|or|xor|not|shift|test|add|unpck)", mnemonic) is not None


def main(programs):
    if not programs:
        print(__doc__, file=sys.stderr)
        return 2
    allowed = [re.compile(p) for p in ENTERED_AFTER_CHECK]
    failed = False
    for program in programs:
        outside = {}
        inside = 0
        for function, mnemonic in functions(program):
            if not later_extension(mnemonic):
                continue
            if LANE_SETS.search(function) or any(p.search(own_name(function)) for p in allowed):
                inside += 1
            else:
                outside.setdefault(function, set()).add(mnemonic)
        for function, mnemonics in sorted(outside.items()):
            print(f"FAIL: {program}: {function}: {' '.join(sorted(mnemonics))}", file=sys.stderr)
        if inside == 0:
            print(f"FAIL: {program}: no SSE4.1 or AVX2 instruction at all", file=sys.stderr)
        failed = failed or bool(outside) or inside == 0
        if not outside and inside:
            print(f"{program}: baseline outside the checked pixel loops ({inside} later instructions inside them)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
