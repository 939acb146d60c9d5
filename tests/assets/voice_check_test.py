"""The word error rate and the figures that tools/make-assets check-voices reports per clip."""

import math
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import voice_check  # noqa: E402

VOCABULARY = {"hand", "brake", "re", "calculating", "post", "codes", "the", "car's", "in", "three"}
SOUNDS = {"brake": {"B R EY K"}, "break": {"B R EY K"}, "oh": {"OW"}, "ow": {"OW", "AW"},
          "red": {"R EH D"}, "bread": {"B R EH D"}}


class WordErrorRate(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (written, heard, vocabulary, expected)
            ("Sheep. Sheep! SHEEP!", "sheep sheep sheep", None, 0.0),
            ("I'm not angry.", "i'm not angry", None, 0.0),  # apostrophes alike on both sides
            ("Make a U-turn.", "make a u turn", None, 0.0),  # a hyphen parts words
            ("In two hundred metres", "in two hundred meters", None, 0.0),  # one word, two spellings
            ("Turn left", "turn right", None, 0.5),  # a substitution
            ("Turn left", "turn", None, 0.5),  # a deletion
            ("Turn left", "and turn left now", None, 1.0),  # two insertions
            ("Turn left", "", None, 1.0),
            ("", "", None, 0.0),
            ("", "noise", None, 1.0),
            # a word the recogniser cannot give is scored as the two it can
            ("Handbrake! HANDBRAKE!", "hand brake hand brake", VOCABULARY, 0.0),
            ("Handbrake! HANDBRAKE!", "hand brake hand brake", None, 2.0),
            ("Recalculating.", "re calculating", VOCABULARY, 0.0),
            ("The car's in three postcodes.", "the car's in three post codes", VOCABULARY, 0.0),
            # a word that splits into nothing it knows stays whole and counts as missed
            ("Handbrakes", "hand brakes", VOCABULARY, 2.0),
        ]
        for written, heard, vocabulary, expected in cases:
            with self.subTest(written=written, heard=heard):
                self.assertAlmostEqual(
                    voice_check.word_error_rate(written, heard, vocabulary), expected)

    def test_a_word_heard_as_one_said_the_same_is_no_error(self):
        cases = [
            # (written, heard, expected)
            ("Handbrake! HANDBRAKE!", "hand break hand brake", 0.0),
            ("Ow. I've bitten my tongue.", "oh i've bitten my tongue", 0.0),
            ("RED!", "bread", 1.0),  # sounds near, but not the same
            ("Turn left", "turn lift", 0.5),  # words it does not know are compared as written
        ]
        for written, heard, expected in cases:
            with self.subTest(written=written, heard=heard):
                self.assertAlmostEqual(
                    voice_check.word_error_rate(written, heard, VOCABULARY, SOUNDS), expected)
        # the strict figure leaves homophones out
        self.assertAlmostEqual(voice_check.word_error_rate("Ow.", "oh", VOCABULARY), 1.0)

    def test_pronunciations_are_read_from_the_dictionary(self):
        with tempfile.TemporaryDirectory() as model:
            with open(os.path.join(model, "cmudict-en-us.dict"), "w", encoding="utf-8") as f:
                f.write("brake B R EY K\nbreak B R EY K\nbreak-in B R EY K IH N\n"
                        "ow OW\now(2) AW\n\nnan's N AE N Z\n")
            sounds = voice_check.load_pronunciations(model)
        self.assertEqual(sounds, {"brake": {"B R EY K"}, "break": {"B R EY K"},
                                  "ow": {"OW", "AW"}, "nans": {"N AE N Z"}})


class Figures(unittest.TestCase):
    RATE = 8000

    def tone(self, hz, seconds, level=0.5):
        return [level * math.sin(2 * math.pi * hz * i / self.RATE)
                for i in range(int(seconds * self.RATE))]

    def test_lead_in_is_the_silence_before_the_first_loud_sample(self):
        samples = [0.0] * 200 + [0.005] * 40 + self.tone(200, 0.1)  # 25 ms, then 5 ms at -46 dB
        self.assertAlmostEqual(voice_check.lead_in_ms(samples, self.RATE), 30.0, delta=0.5)

    def test_loudness_of_a_sine_is_3_db_below_its_peak(self):
        self.assertAlmostEqual(voice_check.rms_db(self.tone(200, 0.5)), -9.03, delta=0.05)
        self.assertEqual(voice_check.rms_db([0.0] * 10), -math.inf)

    def test_pitch_of_voiced_frames_and_none_in_silence(self):
        for hz in (110, 180, 300):
            with self.subTest(hz=hz):
                samples = [0.0] * 800 + self.tone(hz, 0.6) + [0.0] * 800
                self.assertAlmostEqual(voice_check.median_pitch_hz(samples, self.RATE), hz,
                                       delta=hz * 0.03)
        self.assertEqual(voice_check.median_pitch_hz([0.0] * 8000, self.RATE), 0.0)


if __name__ == "__main__":
    unittest.main()
