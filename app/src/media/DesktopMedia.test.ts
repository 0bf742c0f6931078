import { expect, test, vi } from 'vitest';
import { DesktopMedia } from './DesktopMedia';

const id = '00ab34cd56ef7890';
const names = ['foto 1.jpg', 'año.opus', 'sub/dir.png', "a-_.!~*'().txt", 'Foto.JPG', '\ud800.png'];

test.each([
  { name: 'foto 1.jpg', url: `zelvanto://localhost/${id}/foto%201.jpg` },
  { name: 'año.opus', url: `zelvanto://localhost/${id}/a%C3%B1o.opus` },
  { name: 'sub/dir.png', url: `zelvanto://localhost/${id}/sub%2Fdir.png` },
  { name: "a-_.!~*'().txt", url: `zelvanto://localhost/${id}/a-_.!~*'().txt` },
  { name: 'Foto.JPG', url: `zelvanto://localhost/${id}/Foto.JPG` },
  { name: 'foto.jpg', url: null },
  { name: 'FOTO 1.JPG', url: null },
  { name: 'otro.png', url: null },
  { name: '\ud800.png', url: null },
  { name: undefined, url: null },
])('url($name)', ({ name, url }) => {
  expect(new DesktopMedia(id, names).url(name)).toBe(url);
});

test('on Windows the scheme is served over plain HTTP at zelvanto.localhost', () => {
  vi.spyOn(window.navigator, 'userAgent', 'get').mockReturnValue('Mozilla/5.0 (Windows NT 10.0; Win64; x64) Edg/130');
  expect(new DesktopMedia(id, names).url('año.opus')).toBe(`http://zelvanto.localhost/${id}/a%C3%B1o.opus`);
});
