"""Times a directory run in the program as a person sees it, on Xvfb and openbox: the busy
pointer after the key that starts it, the longest answer to the window manager's ping during it,
its length from that key to the count message beside the headless tool's on the same files, and
the program's peak memory before and after the runs.

Usage: live_run.py BUILD_DIR (built beforehand, with its tests)
  ZV_BENCH_LIVE_FILES=400000   files in the directory   ZV_BENCH_LIVE_RUNS=5  runs of each
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

import window_managers  # noqa: E402
from program import CONFIRM_TITLE, COUNT_TITLE, DIRECTORY_DIALOG_TITLE, World  # noqa: E402


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


def main():
    build = os.path.abspath(sys.argv[1])
    files = int(os.environ.get("ZV_BENCH_LIVE_FILES", "400000"))
    runs = int(os.environ.get("ZV_BENCH_LIVE_RUNS", "5"))
    tools = {name: os.path.join(build, *path) for name, path in {
        "program": ("zarvelin",), "drop": ("tests", "e2e", "zv_xdnd_drop"),
        "watch": ("bench", "zv_run_watch"), "tool": ("bench", "restamp_dir"),
        "timed": ("bench", "timed_run")}.items()}
    missing = [path for path in tools.values() if not os.access(path, os.X_OK)]
    if missing or shutil.which("Xvfb") is None or shutil.which("xdotool") is None:
        print(f"live run: not timed, missing {' '.join(missing) or 'Xvfb or xdotool'}")
        return 0
    root = tempfile.mkdtemp(prefix="zv-live-")
    world = World("live", root, tools["program"], tools["drop"], os.path.join(root, "logs"),
                  window_managers.WINDOW_MANAGERS["openbox"])
    try:
        data = world.make_dir("files")
        subprocess.run(f"seq -f 'f%07g' 1 {files} | xargs touch", shell=True, cwd=data,
                       check=True)
        world.x.start()
        run, main = world.open_main()
        at_rest = peak_kib(run.pid)
        main.click_directory_box()
        world.choose_in_file_dialog(DIRECTORY_DIALOG_TITLE, os.path.join(data, "f0000001"), main)
        world.enter_stamp(main, "2001/02/03", "04:05:06")
        chosen = peak_kib(run.pid)
        gui, headless = [], []
        for _ in range(runs):
            reset = [tools["tool"], "--date", "1999/09/09", "--time", "09:09:08", data]
            subprocess.run(reset, check=True, stdout=subprocess.DEVNULL)
            main.click_restamp()
            box = world.x.wait_window(CONFIRM_TITLE)
            world.x.wait_focus(box)
            x, y = main.blank_point()
            world.x.run(["xdotool", "mousemove", str(x), str(y)])
            watch = subprocess.run([tools["watch"], str(main.window)], input="go\n",
                                   env=world.x.env(), capture_output=True, text=True,
                                   timeout=120, check=True)
            fields = watch.stdout.split()
            gui.append({fields[i]: float(fields[i + 1]) for i in range(0, len(fields), 2)})
            world.answer_box(COUNT_TITLE)
            world.x.wait_focus(main.window)
            subprocess.run(reset, check=True, stdout=subprocess.DEVNULL)
            timed = subprocess.run([tools["timed"], tools["tool"], "--date", "2001/02/03", "--time",
                                    "04:05:06", data], capture_output=True, text=True, check=True)
            headless.append(int(timed.stdout.split()[0]) / 1000)
        after = peak_kib(run.pid)
        main.click_exit()
        run.wait_exit()
    finally:
        world.close()
        shutil.rmtree(root, ignore_errors=True)

    def med(key):
        return statistics.median(r[key] for r in gui)

    tool_ms = statistics.median(headless)
    print(f"run in the program, {files} files, median of {runs} (openbox on Xvfb; "
          f"load {open('/proc/loadavg').read().split()[0]}):")
    print(f"  busy pointer after the key    {med('busy_ms'):8.1f} ms   (goal <= 50)")
    print(f"  longest answer to a ping      {max(r['ping_max_ms'] for r in gui):8.1f} ms   "
          f"(goal <= 250; median answer {med('ping_median_ms'):.1f} ms, "
          f"{med('pings'):.0f} pings a run)")
    print(f"  key to count message          {med('run_ms'):8.1f} ms")
    print(f"  headless tool                 {tool_ms:8.1f} ms")
    print(f"  ratio                         {med('run_ms') / tool_ms:8.2f}      "
          f"(goal <= 1.03 + {20 / tool_ms:.2f} for the 20 ms)")
    print(f"  peak memory at rest           {at_rest / 1024:8.1f} MiB")
    print(f"  peak memory, directory chosen {chosen / 1024:8.1f} MiB   (the file dialog lists it)")
    print(f"  peak memory after the runs    {after / 1024:8.1f} MiB   (goal <= chosen + 4)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
