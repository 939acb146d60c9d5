"""How well the spoken clips can be made out, measured the same way every time.

Each clip is decoded as the app decodes it (mpg123, gapless), resampled to 16 kHz and run through
pocketsphinx with its stock US English model; what it heard is compared word by word with the
clip's written text in nags.json. Beside the word error rate each clip's length, loudness,
lead-in, speaking rate and median pitch are given, so that a voice change that makes the words
clearer but flattens a character shows up in the same table.
"""

import array
import math
import operator
import os
import re
import subprocess
import tempfile
import wave

MEAN_LIMIT = 0.15  # the mean word error rate over all clips may not exceed this
CLIP_LIMIT = 0.5  # nor may any single clip's
SILENCE_AROUND = 0.5  # seconds of silence put before and after a clip for the recogniser

MODEL = "/usr/share/pocketsphinx/model/en-us"

# The same word in British and American spelling is not a mishearing: the recogniser's
# dictionary holds both, and its language model favours the American one.
SPELLING = {"metres": "meters", "kerb": "curb", "licence": "license"}


def words(text):
    """Lower-cased words without punctuation; a hyphen or a dash separates words."""
    text = re.sub(r"[-\u2010-\u2015/]", " ", text.lower())
    text = re.sub(r"[^\w\s]", "", text)
    return [SPELLING.get(w, w) for w in text.split()]


def load_vocabulary(model=MODEL):
    """The words the recogniser can give: those of its language model. A binary model ends with
    its words, each ended by a zero byte; the pronouncing dictionary (which holds more words
    than the model can give) stands in if that list cannot be read."""
    with open(os.path.join(model, "en-us.lm.bin"), "rb") as f:
        tail = f.read().split(b"\0")
    found = []
    for part in reversed(tail):
        if not part:
            continue
        if not all(32 < c < 127 for c in part):
            break
        found.append(part.decode("ascii"))
    if len(found) < 10000:
        with open(os.path.join(model, "cmudict-en-us.dict"), encoding="utf-8",
                  errors="replace") as f:
            found = [re.sub(r"\(\d+\)$", "", line.split()[0]) for line in f if line.strip()]
    return {w for entry in found for w in words(entry)}


def load_pronunciations(model=MODEL):
    """Each word of the recogniser's pronouncing dictionary with the ways it may be said."""
    sounds = {}
    with open(os.path.join(model, "cmudict-en-us.dict"), encoding="utf-8", errors="replace") as f:
        for line in f:
            parts = line.split()
            if len(parts) < 2:
                continue
            written = words(re.sub(r"\(\d+\)$", "", parts[0]))
            if len(written) == 1:  # "break-in" and the like say two words
                sounds.setdefault(written[0], set()).add(" ".join(parts[1:]))
    return sounds


def sound_alike(a, b, sounds):
    """Whether two words can be said the same ("brake" and "break"): no voice can tell them
    apart, only the sense can, and that is the language model's guess, not the voice's."""
    return a == b or bool(sounds and sounds.get(a, set()) & sounds.get(b, set()))


def split_compounds(ref, vocabulary):
    """A written word that the recogniser cannot give ("handbrake", "recalculating") can at best
    be heard as two words it can ("hand brake", "re calculating"); it is split so, so that
    hearing it right scores as right."""
    out = []
    for w in ref:
        if vocabulary is None or w in vocabulary:
            out.append(w)
            continue
        cuts = [(w[:i], w[i:]) for i in range(2, len(w) - 1)
                if w[:i] in vocabulary and w[i:] in vocabulary]
        out.extend(max(cuts, key=lambda c: min(map(len, c))) if cuts else [w])
    return out


def word_error_rate(reference, heard, vocabulary=None, sounds=None):
    """(substitutions + deletions + insertions) / words in the reference. With sounds (word ->
    its pronunciations), a word heard as one said the same way is no substitution."""
    ref, hyp = split_compounds(words(reference), vocabulary), words(heard)
    if not ref:
        return 0.0 if not hyp else 1.0
    row = list(range(len(hyp) + 1))
    for i, r in enumerate(ref, 1):
        prev, row[0] = row[0], i
        for j, h in enumerate(hyp, 1):
            same = sound_alike(r, h, sounds)
            prev, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, prev + (not same))
    return row[-1] / len(ref)


def _run(cmd):
    cmd = [str(c) for c in cmd]
    res = subprocess.run(cmd, capture_output=True, text=True)
    if res.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)} failed:\n{res.stderr}")
    return res.stdout


def _samples(path):
    with wave.open(path, "rb") as w:
        if w.getnchannels() != 1 or w.getsampwidth() != 2:
            raise RuntimeError(f"{path}: expected 16-bit mono")
        rate = w.getframerate()
        data = array.array("h", w.readframes(w.getnframes()))
    return [v / 32768 for v in data], rate


def lead_in_ms(samples, rate, threshold_db=-40.0):
    """Time before the first sample louder than the threshold."""
    limit = 10 ** (threshold_db / 20)
    for i, v in enumerate(samples):
        if abs(v) > limit:
            return 1000.0 * i / rate
    return 1000.0 * len(samples) / rate


def rms_db(samples):
    power = sum(v * v for v in samples) / max(1, len(samples))
    return 10 * math.log10(power) if power > 0 else -math.inf


def median_pitch_hz(samples, rate, low=70.0, high=500.0):
    """Median of the voiced frames' pitch, by normalised autocorrelation of 40 ms frames."""
    frame, hop = int(0.04 * rate), int(0.04 * rate)
    lags = range(int(rate / high), int(rate / low) + 1)
    floor = 10 ** (-35 / 10) * frame  # frames quieter than -35 dB are left out
    found = []
    for start in range(0, len(samples) - frame - lags[-1], hop):
        a = samples[start:start + frame]
        energy = sum(map(operator.mul, a, a))
        if energy < floor:
            continue
        scores = []
        for lag in lags:
            b = samples[start + lag:start + lag + frame]
            scores.append(sum(map(operator.mul, a, b))
                          / math.sqrt(energy * sum(map(operator.mul, b, b)) or 1.0))
        best = max(scores)
        if best > 0.75:  # a clear period: a voiced frame
            # every multiple of the period matches too: the first peak that nearly does is the
            # pitch, placed between lags by the parabola through it and its neighbours
            i = next((i for i in range(1, len(scores) - 1) if scores[i] >= 0.9 * best
                      and scores[i - 1] <= scores[i] >= scores[i + 1]), None)
            if i is None:  # the best lies at an end of the range: take it as it is
                found.append(rate / lags[scores.index(best)])
                continue
            bend = scores[i - 1] - 2 * scores[i] + scores[i + 1]
            shift = 0.5 * (scores[i - 1] - scores[i + 1]) / bend if bend else 0.0
            found.append(rate / (lags[i] + shift))
    if not found:
        return 0.0
    found.sort()
    return found[len(found) // 2]


def measure(mp3, text, vocabulary=None, sounds=None):
    """One clip's figures: what the recogniser heard, its error rate, and how it sounds."""
    with tempfile.TemporaryDirectory(prefix="voice-check-") as tmp:
        decoded = os.path.join(tmp, "clip.wav")
        mono16k = os.path.join(tmp, "clip16k.wav")
        mono8k = os.path.join(tmp, "clip8k.wav")
        _run(["mpg123", "-q", "-m", "-w", decoded, mp3])
        # The recogniser takes its noise floor from the first frames: a clip that starts
        # speaking at once (as these do) loses its first word unless silence comes before,
        # as it does when the app plays it.
        _run(["sox", "-R", "-V1", decoded, "-r", "16000", "-c", "1", "-b", "16", mono16k,
              "pad", SILENCE_AROUND, SILENCE_AROUND])
        heard = " ".join(_run(["pocketsphinx_continuous", "-infile", mono16k,
                               "-logfn", os.devnull]).split())
        _run(["sox", "-R", "-V1", decoded, "-r", "8000", "-c", "1", "-b", "16", mono8k])
        samples, rate = _samples(decoded)
        pitch = median_pitch_hz(*_samples(mono8k))
    seconds = len(samples) / rate
    return {
        "heard": heard,
        "wer": word_error_rate(text, heard, vocabulary, sounds),
        "strict": word_error_rate(text, heard),
        "seconds": seconds,
        "rms_db": rms_db(samples),
        "lead_in_ms": lead_in_ms(samples, rate),
        "words_per_s": len(words(text)) / seconds if seconds else 0.0,
        "pitch_hz": pitch,
    }


def report(rows):
    """rows: (kind, name, text, figures). Prints the table; True when the limits hold."""
    print(f"{'clip':<28} {'WER':>5} {'strict':>6} {'len s':>6} {'RMS dB':>7} {'lead ms':>7} {'words/s':>7} "
          f"{'F0 Hz':>6}")
    for kind, name, text, f in rows:
        flag = "  !" if f["wer"] > CLIP_LIMIT else ""
        print(f"{kind + '/' + name:<28} {f['wer']:5.2f} {f['strict']:6.2f} {f['seconds']:6.2f} {f['rms_db']:7.1f} "
              f"{f['lead_in_ms']:7.1f} {f['words_per_s']:7.2f} {f['pitch_hz']:6.0f}{flag}")
        print(f"    text:  {text}")
        print(f"    heard: {f['heard']}")
    mean = sum(r[3]["wer"] for r in rows) / len(rows)
    worst = max(rows, key=lambda r: r[3]["wer"])
    for kind in sorted({r[0] for r in rows}):
        of_kind = [r[3] for r in rows if r[0] == kind]
        print(f"{kind}: {len(of_kind)} clips, mean WER "
              f"{sum(f['wer'] for f in of_kind) / len(of_kind):.3f}, median F0 "
              f"{sorted(f['pitch_hz'] for f in of_kind)[len(of_kind) // 2]:.0f} Hz, "
              f"{sum(f['words_per_s'] for f in of_kind) / len(of_kind):.2f} words/s")
    strict = sum(r[3]["strict"] for r in rows) / len(rows)
    print(f"mean strict WER (no word split to the recogniser's vocabulary, no homophones) "
          f"{strict:.3f}")
    ok = mean <= MEAN_LIMIT and worst[3]["wer"] <= CLIP_LIMIT
    print(f"mean WER {mean:.3f} (limit {MEAN_LIMIT}), worst {worst[3]['wer']:.2f} "
          f"{worst[1]} (limit {CLIP_LIMIT}): {'pass' if ok else 'FAIL'}")
    return ok
