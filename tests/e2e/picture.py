"""The pixels of a screenshot, read with PIL (python3-pil)."""

from harness import Failure


class Picture:
    """Pixels (red, green, blue) of the rectangle from the top-left corner to (right, bottom)."""

    def __init__(self, path, right, bottom):
        # Only the scenarios that look at a picture need PIL.
        try:
            from PIL import Image
        except ImportError as missing:
            raise Failure(f"{missing}: python3-pil reads the screenshot (make deps installs it "
                          "for Debian's /usr/bin/python3)")
        with Image.open(path) as image:
            self.width, self.height = min(right, image.width), min(bottom, image.height)
            self._image = image.convert("RGB").crop((0, 0, self.width, self.height))
        self._pixels = self._image.load()

    def pixel(self, x, y):
        return self._pixels[x, y]

    def runs(self, colour, points, shortest):
        """The (first, last) indices into points of each unbroken run of at least shortest
        points of exactly that colour."""
        found, start = [], None
        for i, point in enumerate(list(points) + [None]):
            inside = point is not None and 0 <= point[0] < self.width and \
                0 <= point[1] < self.height and self.pixel(*point) == colour
            if inside and start is None:
                start = i
            elif not inside and start is not None:
                if i - start >= shortest:
                    found.append((start, i - 1))
                start = None
        return found
