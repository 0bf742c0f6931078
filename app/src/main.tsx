import { createRoot } from 'react-dom/client';
import './styles.css';
import { DesktopRoot } from './DesktopRoot';

createRoot(document.getElementById('app')!).render(<DesktopRoot />);
