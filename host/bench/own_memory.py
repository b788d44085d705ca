"""A program's memory as if it ran alone on the machine.

PSS splits each shared page among every process that maps it, so another
program built on the same engine (a second WebKit program, another Chromium)
lowers the PSS of the one measured: its share of the engine's libraries
shrinks. Here every resident page of the program's processes is counted once
and split only among the program's own processes, whoever else maps it: the
sum is the memory the program holds, and each process's share adds up to it.

Reads the physical page numbers from /proc/PID/pagemap, which the kernel
shows only to root (CAP_SYS_ADMIN); elsewhere the result is None."""

import array
import os

PAGE = os.sysconf("SC_PAGE_SIZE")
PRESENT = 1 << 63
FRAME = (1 << 55) - 1
CHUNK = 4096  # entries read at once; a chunk of absent pages is skipped whole


def resident_ranges(pid):
    """(start, end) of the process's mappings with resident pages."""
    ranges, current = [], None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = line.split(None, 1)[0]
            if "-" in head and not head.endswith(":"):
                start, end = (int(v, 16) for v in head.split("-"))
                current = (start, end)
            elif head == "Rss:" and current and int(line.split()[1]) > 0:
                ranges.append(current)
    return ranges


def resident_frames(pid):
    """The physical page numbers of the process's resident pages."""
    frames = set()
    empty = bytes(CHUNK * 8)
    with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
        for start, end in resident_ranges(pid):
            first, count = start // PAGE, (end - start) // PAGE
            for at in range(first, first + count, CHUNK):
                pagemap.seek(at * 8)
                data = pagemap.read(min(CHUNK, first + count - at) * 8)
                if data == empty[:len(data)]:
                    continue
                entries = array.array("Q")
                entries.frombytes(data)
                frames.update(e & FRAME for e in entries if e & PRESENT)
    return frames


def own_memory(pids):
    """(KiB of the program's pages counted once, {pid: KiB of its share}), or
    None when the page numbers cannot be read."""
    frames = {}
    for pid in pids:
        try:
            frames[pid] = resident_frames(pid)
        except (OSError, ValueError):
            continue  # ended meanwhile
    if not frames or all(f <= {0} for f in frames.values()):
        return None  # not root: every frame reads as 0
    users = {}
    for found in frames.values():
        for frame in found:
            users[frame] = users.get(frame, 0) + 1
    kib = PAGE / 1024
    shares = {pid: kib * sum(1 / users[frame] for frame in found) for pid, found in frames.items()}
    return kib * len(users), shares
